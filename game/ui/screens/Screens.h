#pragma once
// The front-end screens: their template paths, and the welcome screen as the first window.

/// Registers the welcome and settings windows' templates and makes start-up open the welcome
/// screen. Safe to call more than once.
void RegisterScreens();
