#pragma once
// Abstract bases of a few reusable toolkit pieces: something that can be set up and refreshed.
#include "engine/core/Component.h"

class GBase {
public:
    virtual ~GBase() = default;
    virtual void Init() = 0;
    virtual void Refresh() = 0;
};

class GBaseMono : public eng::Component {
public:
    virtual void Init() = 0;
    virtual void Refresh() = 0;
};
