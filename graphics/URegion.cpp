/*
 * An empty Init: regions need no setup before use.
 */
#include "URegion.h"

void URegion::Init() {}
