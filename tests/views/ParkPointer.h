#pragma once
// Moves the real pointer to the screen's bottom-right corner, away from the test windows, so no real mouse
// movement reaches views whose tests depend on where the mouse is.
void ParkPointer();
