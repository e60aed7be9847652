#include "UTooltip.h"

void UTooltip::Init() {}
