#pragma once
// Registers every component the game's templates may name.
void RegisterGameComponents();
