#include "Win.h"
void AppMain();
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { AppMain(); return 0; }
