/*
 * Fills an SGUID from the system's CoCreateGuid, copying the GUID fields one for one; a failed
 * call raises (General, 1).
 */
#include "UGUID.h"
#include "UError.h"
#include "Win.h"
#include <objbase.h>

void UGUID::Generate(SGUID &outGUID)
{
	GUID guid;
	if (::CoCreateGuid(&guid) != S_OK)
		__Fail(errorType_General, 1);
	outGUID.time_low = guid.Data1;
	outGUID.time_mid = guid.Data2;
	outGUID.time_hi_and_version = guid.Data3;
	outGUID.clock_seq_hi_and_reserved = guid.Data4[0];
	outGUID.clock_seq_low = guid.Data4[1];
	for (int i = 0; i < 6; i++)
		outGUID.node[i] = guid.Data4[2 + i];
}
