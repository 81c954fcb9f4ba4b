#include "game/core/GameComponents.h"

#include "engine/io/ComponentRegistry.h"
#include "game/core/AppInit.h"
#include "game/core/CoroutineController.h"
#include "game/resources/ResourceManager.h"
#include "game/util/SceneUtility.h"

void RegisterGameComponents() {
    using eng::ComponentRegistry;
    ComponentRegistry::Register<AppInit>("AppInit");
    ComponentRegistry::Register<CoroutineController>("CoroutineController");
    ComponentRegistry::Register<ResourceManager>("ResourceManager");
    ComponentRegistry::Register<SceneUtility>("SceneUtility");
}
