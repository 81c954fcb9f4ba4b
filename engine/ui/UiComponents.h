#pragma once
// Registration of the interface widgets for templates.

namespace eng {

/// Registers every interface component under its class name: Canvas, CanvasScaler,
/// GraphicRaycaster, CanvasGroup, Image, Text, Button, InputField, ScrollRect, FloatingJoystick,
/// RectMask2D (also as "Mask"), and the canvas particle burst ParticleSystem. Safe to call more
/// than once.
void RegisterUiComponents();

}  // namespace eng
