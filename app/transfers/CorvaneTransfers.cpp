// The transfer connection's share of the application: where downloads go, the partial files they resume, the
// progress text, the server's queue notices and the Begin Task button.
#include "Corvane.h"
#include "CMyDownloadFileTask.h"
#include "CMyDownloadFldrTask.h"
#include "CMyUploadFileTask.h"
#include "CMyUploadFldrTask.h"
#include "CorvanePartialFile.h"
#include "CorvaneTasksWin.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UText.h"
#include "SMyServerTran.h"

TFileSysRef CMyApplication::GetDownloadFolder()
{
	// Only an existing folder counts, also behind a shortcut.
	TFileSysRef leech = UFileSys::New(kProgramFolder, nullptr, PSTR("\x0D" "Leeched Goods"),
		kFSResolveAliases | kFSNullIfMissing | kFSNullUnlessFolder, nullptr);
	if (leech) {
		mIsLeechMode = 1;
		return leech;
	}
	u16 type = kFSItem_Missing;
	StFileSysRef downloads(UFileSys::New(kProgramFolder, nullptr, PSTR("\x09" "Downloads"), kFSFailUnlessFolder,
		&type));
	if (type <= kFSItem_Missing) UFileSys::CreateFolder(downloads.mRef);
	TFileSysRef ref = downloads.mRef;
	downloads.mRef = nullptr;
	return ref;
}

bool CMyApplication::FindResumableFile(TFileSysRef ioRef, bool inIsFolder)
{
	return FindPartialFile(ioRef, inIsFolder);
}

void CMyApplication::GetTransferStatText(u32 inDone, u32 inTotal, u32 inBytesPerSec, u32 inSecsLeft, u8 *outText)
{
	const u32 kPart = 31;
	u8 rate[kPart + 1], done[kPart + 1], total[kPart + 1], left[kPart + 1];
	rate[0] = (u8)UText::SizeToText(inBytesPerSec, rate + 1, kPart, 2);
	done[0] = (u8)UText::SizeToText(inDone, done + 1, kPart, 0);
	total[0] = (u8)UText::SizeToText(inTotal, total + 1, kPart, 0);
	// A rate of 0 cannot tell the time left, and nothing is left once done reaches the total.
	bool known = inBytesPerSec && inDone < inTotal;
	left[0] = known ? (u8)UText::SecondsToText(inSecsLeft, left + 1, kPart) : 0;
	u32 n = UText::Format(outText + 1, 255, known ? "%#s/sec %#s/%#s %#s" : "%#s/sec %#s/%#s", rate, done, total, left);
	outText[0] = (u8)n;
}

void CMyApplication::ProcessTran_DownloadInfo(TFieldData inFields)
{
	SMyDownloadInfo info;
	ReadDownloadInfo(inFields, info);
	if (!info.hasRefNum) return;
	for (u32 i = 1; i <= mTaskList.GetItemCount(); i++) {
		CMyDownloadTask *task = dynamic_cast<CMyDownloadTask *>(mTaskList.GetItem(i));
		if (!task || task->mStage == 0 || task->mIsFinished) continue;
		if (task->ShowWaitingCount(info.refNum, info.position)) return;
	}
}

// Begin Task starts a download or upload still waiting in the client's queue; a preview keeps its turn.
void CMyApplication::DoStartTask()
{
	CMyTaskListView *view = mTasksWin ? mTasksWin->mViews.list : nullptr;
	CMyTask *task = view ? view->GetSelectedTask() : nullptr;
	if (!task || task->mIsFinished) return;
	if (CMyDownloadTask *download = dynamic_cast<CMyDownloadTask *>(task)) download->Start();
	else if (CMyUploadTask *upload = dynamic_cast<CMyUploadTask *>(task)) upload->Start();
}
