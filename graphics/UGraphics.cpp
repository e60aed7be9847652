#include "UGraphics.h"

void UGraphics::Init() {}
