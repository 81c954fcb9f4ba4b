#include "engine/ui/UiComponents.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/io/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace eng {

void RegisterUiComponents() {
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler");
    ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster");
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<InputField>("InputField");
    // Attached by input fields at run time; registered so that copies of a live field keep it.
    ComponentRegistry::Register<InputFieldCaret>("InputFieldCaret");
    ComponentRegistry::Register<ScrollRect>("ScrollRect");
    ComponentRegistry::Register<FloatingJoystick>("FloatingJoystick");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    // Registered first so that copies and names use "RectMask2D".
    ComponentRegistry::Register<RectMask2D>("Mask");
    ComponentRegistry::Register<RectMask2D>("RectMask2D");
}

}  // namespace eng
