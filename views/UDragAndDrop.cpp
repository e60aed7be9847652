#include "UDragAndDrop.h"

namespace {

bool gInitialized = false;

}

bool UDragAndDrop::IsAvailable()
{
	return true;
}

void UDragAndDrop::Init()
{
	gInitialized = true;
}

bool UDragAndDrop::IsInitialized()
{
	return gInitialized;
}
