/*
 * Holds a private copy of one server path, or null for the root, and the name of its last level
 * for a request task. It also has helpers to take a finished listing and to post a short error
 * text.
 */
#include "CMyPathTask.h"
#include "CMyPathData.h"
#include "Corvane.h"
#include "UMemory.h"
#include "UText.h"

namespace {

const u8 kNoText[1] = {0};

}

CMyPathTask::CMyPathTask(const void *inPath, u32 inPathSize)
	: CMyTransactTask(kNoText), mPathData(nullptr), mPathSize(0)
{
	mName[0] = 0;
	if (inPath && inPathSize) {
		mPathData = UMemory::New(inPath, inPathSize);
		mPathSize = inPathSize;
		CMyPathData::GetLastName(inPath, inPathSize, mName);
	}
}

CMyPathTask::~CMyPathTask()
{
	UMemory::Dispose(mPathData);
}

bool CMyPathTask::TakeListing()
{
	// False while the reply is still arriving.
	return !IsReceiving() && TakeReply();
}

void CMyPathTask::PostServerText(const char *inText)
{
	u8 text[64];
	// At most 63 bytes fit after the length byte.
	text[0] = (u8)UText::Format(text + 1, 63, "%s", inText);
	gApp->PostAppMessage(msg_ServerError, text, text[0] + 1u, 10);
}
