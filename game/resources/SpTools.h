#pragma once
// Sprite lookup in the game's atlases ("Atlas/<name>").
#include <map>
#include <memory>
#include <string>

#include "engine/render/SpriteAtlas.h"

class SpTools {
public:
    /// The fruit sprite "<level>_<suffix>" from the fruit atlas ("Watermelon").
    static std::shared_ptr<eng::Sprite> GetWatermelonSprite(const std::string& spriteName, const std::string& suffix);
    /// nullptr when either name is empty; else the sprite from the atlas, loading it on first use.
    static std::shared_ptr<eng::Sprite> GetSprite(const std::string& spriteName, const std::string& atlasName);
    static std::shared_ptr<eng::Sprite> LoadSprite(const std::string& atlasName, const std::string& spriteName);

private:
    static std::map<std::string, std::shared_ptr<eng::SpriteAtlas>>& m_AtlasDic();
};
