#include "engine/app/Platform.h"

#include <SDL.h>

namespace eng {

std::filesystem::path ExecutableDir() {
    // SDL knows how to ask each platform; it needs no SDL_Init for this.
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path dir(base);
        SDL_free(base);
        return dir.parent_path() == dir ? dir : std::filesystem::path(dir.string()).lexically_normal();
    }
    return std::filesystem::current_path();
}

}  // namespace eng
