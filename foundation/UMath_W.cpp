// The system's cryptographic random source.
#include "UMath.h"
#include "UError.h"
#include "Win.h"
#include <bcrypt.h>

void UMath::GetSecureRandom(void *outData, u32 inSize)
{
	if (!inSize) return;
	Require(outData);
	// A negative NTSTATUS means failure and is raised through the Windows error mapping.
	NTSTATUS status = ::BCryptGenRandom(nullptr, (PUCHAR)outData, inSize, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
	if (status < 0) _FailWinError((s32)status, __FILE__, __LINE__);
}
