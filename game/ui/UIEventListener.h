#pragma once
// Relays pointer clicks on an object to a callback (the background mask uses it).
#include <functional>

#include "engine/ui/EventData.h"
#include "engine/core/Component.h"

class UIEventListener : public eng::Component, public eng::IPointerClickHandler {
public:
    std::function<void()> onClick;
    void OnPointerClick(eng::PointerEventData& eventData) override {
        (void)eventData;
        if (onClick) onClick();
    }
};
