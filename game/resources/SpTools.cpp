#include "game/resources/SpTools.h"

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "game/resources/ResourceManager.h"

std::map<std::string, std::shared_ptr<eng::SpriteAtlas>>& SpTools::m_AtlasDic() {
    // A pointer, so the shutdown action can delete the map and reset it to null; the next call
    // then builds a new map and registers the action again.
    static std::map<std::string, std::shared_ptr<eng::SpriteAtlas>>* dic = nullptr;
    if (!dic) {
        dic = new std::map<std::string, std::shared_ptr<eng::SpriteAtlas>>();
        // Forget the atlases with the run, so a new run loads them through its own cache.
        eng::Lifetime::AtShutdown([] {
            delete dic;
            dic = nullptr;
        });
    }
    return *dic;
}

std::shared_ptr<eng::Sprite> SpTools::GetWatermelonSprite(const std::string& spriteName, const std::string& suffix) {
    // Level 3 with suffix 2 becomes "3_2", the bumped face.
    return GetSprite(spriteName + "_" + suffix, "Watermelon");
}

std::shared_ptr<eng::Sprite> SpTools::GetSprite(const std::string& spriteName, const std::string& atlasName) {
    if (spriteName.empty() || atlasName.empty()) return nullptr;
    return LoadSprite(atlasName, spriteName);
}

std::shared_ptr<eng::Sprite> SpTools::LoadSprite(const std::string& atlasName, const std::string& spriteName) {
    auto& dic = m_AtlasDic();
    if (auto it = dic.find(atlasName); it != dic.end()) {
        // An atlas that failed to load stays failed for the run: no decoding it again per sprite.
        if (!it->second) return nullptr;
        if (!it->second->IsDestroyed()) return it->second->GetSprite(spriteName);
        dic.erase(it);
    }
    const std::string path = "Atlas/" + atlasName;
    auto atlas = ResourceManager::Instance().Load<eng::SpriteAtlas>(path);
    if (!atlas) {
        // The loader's own line has named the file and the fault.
        dic[atlasName] = nullptr;
        return nullptr;
    }
    dic[atlasName] = atlas;
    return atlas->GetSprite(spriteName);
}
