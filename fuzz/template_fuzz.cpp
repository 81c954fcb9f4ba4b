// libFuzzer target of the template loader: parsing the text, then building the objects with every
// registered component reading its own settings. Built with POMELADE_FUZZ (fuzz/CMakeLists.txt);
// its seeds are replayed by the tests.
//
// Whatever the text holds, the loader refuses it or gives a tree that instantiates and is
// destroyed again without a crash, a leak or undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/Template.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/UiComponents.h"
#include "game/core/GameComponents.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::SetEnabled(false);
    // Problems that must be told with the log off (a missing atlas) would flood the run.
    eng::Log::SetSink([](eng::LogLevel, std::string_view, std::string_view) {});
    eng::RegisterUiComponents();
    eng::RegisterPhysicsComponents();
    RegisterGameComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto tmpl = eng::Template::FromJson(text, "fuzz");
    if (!tmpl) return 0;
    if (tmpl->NodeCount() == 0) std::abort();
    eng::Runtime runtime;
    if (eng::GameObject* root = eng::Instantiate(*tmpl, nullptr)) runtime.GetScene().DestroyImmediate(root);
    return 0;
}
