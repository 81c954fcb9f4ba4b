#pragma once
// Screenshots: the frame on screen as a PNG in the pictures folder (the XDG pictures directory,
// else ~/Pictures) under "Pomelade/", named "ARScreenShot<file time>.png". F12 takes one
// anywhere in the game; a short note says where it went or why it failed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"

class ScreenShot : public eng::Component {
public:
    /// Where pictures go instead of the pictures folder (tests); empty for the real one.
    static inline std::filesystem::path folderOverride;
    /// Called with the file and whether it was written, after the note (tests, the bot).
    static inline std::function<void(const std::filesystem::path&, bool)> onTaken;

    /// Takes a screenshot now (F12 calls it).
    void OnScreenShotClick();

    /// "ARScreenShot" + `fileTime` + ".png".
    [[nodiscard]] static std::string FileName(uint64_t fileTime);
    /// Now as a file time: 100-nanosecond intervals since 1 January 1601, UTC.
    [[nodiscard]] static uint64_t FileTimeNow();
    /// The folder the screenshots go to, or empty (with `why`) when there is no safe one: no home,
    /// or a folder inside the game's own resources.
    [[nodiscard]] static std::optional<std::filesystem::path> Folder(std::string* why = nullptr);

protected:
    void Update() override;
};
