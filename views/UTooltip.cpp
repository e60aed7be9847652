#include "UTooltip.h"

void UTooltip::Init() {}

void UTooltip::Activate(CView *, const u8 *) {}

void UTooltip::Hide() {}

u16 UTooltip::GetState()
{
	return 0;
}

void UTooltip::SetEnable(bool) {}

bool UTooltip::IsEnabled()
{
	return false;
}
