// The application's banner operations: the built-in banner and the version update.
#include "Corvane.h"
#include "CorvaneToolbarWin.h"
#include "CMyArchiveDecoder.h"
#include "CMyDownloadBannerTask.h"
#include "CMyLaunchUrlTask.h"
#include "CMyBannerPage.h"
#include "CMyGetBannerTask.h"
#include "CorvaneBannerWin.h"
#include "SMyServerTran.h"
#include "CTempFile.h"
#include "UDateTime.h"
#include "UHttpTransact.h"
#include "UTimer.h"
#include "MsgBox.h"
#include "UApplication.h"
#include "UError.h"
#include "UExternalApp.h"
#include "UFieldData.h"
#include "UByteOrder.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "URez.h"
#include "UText.h"
#include "UTransport.h"
#include <cstdio>
#include <cstring>

namespace {

const u32 kRezArchive = 0x63617263;	// 'carc'
const u32 kRezJPEG = 0x4A504547;	// 'JPEG'
const u32 kTypeJPEG = 0x4A504547;
const s32 kUpdateArchiveID = 128, kBuiltInBannerID = 128;
const u8 kUpdateTitle[] = "\x15" "New Version Available";
const u32 kMaxLaunchedLink = 511;	// what the system's launch takes

// Appends a C string to a length-prefixed text, cutting at 255 bytes: with 250 bytes held,
// appending "Corvane/" copies 5 and leaves length 255.
void AppendText(u8 *ioText, const char *inText)
{
	u32 n = (u32)std::strlen(inText);
	if (ioText[0] + n > 255) n = 255 - ioText[0];
	UMemory::Copy(ioText + 1 + ioText[0], inText, n);
	ioText[0] = (u8)(ioText[0] + n);
}

// The same cut at 255 bytes, for a length-prefixed source.
void AppendPText(u8 *ioText, const u8 *inText)
{
	u32 n = inText[0];
	if (ioText[0] + n > 255) n = 255 - ioText[0];
	UMemory::Copy(ioText + 1 + ioText[0], inText + 1, n);
	ioText[0] = (u8)(ioText[0] + n);
}

}

void CMyApplication::GetResourceBanner()
{
	// Does nothing without a toolbar window or when the JPEG resource cannot be loaded.
	if (!mToolsWin) return;
	StRezLoader banner(kRezJPEG, kBuiltInBannerID);
	if (!banner.hdl) return;
	const u8 *link = _GetBuiltInBannerLink();
	mToolsWin->SetImageHdl(banner.hdl, kTypeJPEG, link, nullptr, 0);
}

// Only our own pages may ask, and only once a run; the update itself runs from the event loop, outside every
// task, so its boxes cannot re-enter or delete the task that saw the marker.
void CMyApplication::RequestUpdateVersion(const u8 *inPageAddress)
{
	if (mUpdateRequested || mHasQuit || !IsConfiguredBannerPage(inPageAddress)) return;
	mUpdateRequested = true;
	PostAppMessage(msg_UpdateVersion);
}

u16 CMyApplication::AskUpdateBox(const u8 *inText, const u8 *inButton1, const u8 *inButton2)
{
	SMsgBox box = {};
	box.icon = 1001;
	box.sound = 1;
	box.title = kUpdateTitle;
	box.message = inText;
	box.button1 = inButton1;
	box.button2 = inButton2;
	return MsgBox(box);
}

void CMyApplication::DoUpdateVersion()
{
	if (mHasQuit || !mRezFile) return;
	THdl archive = URez::LoadItem(mRezFile, kRezArchive, kUpdateArchiveID, true);
	if (!archive) return;
	// The archive resource is released by this object's destructor on every return below, the
	// early ones included.
	struct StRelease {
		TRez rez;
		~StRelease() { URez::ReleaseItem(rez, kRezArchive, kUpdateArchiveID); }
	} release = {mRezFile};
	static const u8 kAsk[] = "\x4C" "There is a new version of Corvane Client.\r\rClick \"Ok\" to begin the download.";
	if (AskUpdateBox(kAsk, PSTR("\x02" "OK"), PSTR("\x06" "Cancel")) != 1) return;
	StFileSysRef folder(UFileSys::New(kProgramFolder, nullptr, nullptr, 0, nullptr));
	bool launched;
	{
		// The handle stays locked only while the archive is decoded.
		StHandleLocker lock(archive);
		launched = RunUpdateArchive(lock.Data(), UMemory::GetSize(archive), folder.mRef);
	}
	// A launched update has already posted msg_Quit; otherwise the user is offered the update page
	// instead.
	if (launched) return;
	u8 text[256];
	text[0] = 0;
	// AppendText cuts at 255 bytes, so a long page address can lose the closing words.
	AppendText(text, "There is a new version of Corvane Client.  See ");
	AppendPText(text, _GetUpdatePageAddress());
	AppendText(text, " to download.");
	if (AskUpdateBox(text, PSTR("\x03" "Go!"), PSTR("\x06" "Cancel")) != 1) return;
	const u8 *page = _GetUpdatePageAddress();
	// The page is launched straight through UTransport, not through OpenBannerLink's
	// classification.
	UTransport::LaunchURL(page + 1, page[0]);
}

bool CMyApplication::RunUpdateArchive(const void *inData, u32 inSize, TFileSysRef inFolder)
{
	// The whole archive is checked first: damage found half-way must not leave half an update beside the program.
	{
		CMyArchiveDecoder check(inFolder, true);
		if (check.ProcessData(inData, inSize) != CMyArchiveDecoder::kComplete) return false;
	}
	// This second pass writes the files; false from any step below makes the caller fall back to
	// the update page.
	CMyArchiveDecoder decoder(inFolder);
	if (decoder.ProcessData(inData, inSize) != CMyArchiveDecoder::kComplete) return false;
	TFileSysRef program = decoder.GetAutoLaunchRef();
	if (!program) return false;
	TExternalApp app = UExternalApp::LaunchApplication(program, nullptr, 0);
	if (!app) return false;
	UExternalApp::TryToActivate(app);
	// The quit is posted only after the new program was launched.
	PostAppMessage(msg_Quit);
	return true;
}

void CMyApplication::SetupHttpTransaction(THttpTransact inHttp, const u8 *inReferer)
{
	// Every transaction reports through the application's MessageHandler.
	UHttpTransact::SetMessageHandler(inHttp, MessageHandler, this);
	u8 agent[256];
	agent[0] = 0;
	AppendText(agent, "Corvane/");
	AppendText(agent, kVersion);
	// Builds "Corvane/", the version text and the platform part, cut at 255 bytes.
	AppendText(agent, " (Win32; U; i386)");
	UHttpTransact::SetUserAgent(inHttp, agent);
	// A null or empty referer sends none.
	if (inReferer && inReferer[0]) UHttpTransact::SetReferer(inHttp, inReferer);
}

// The page the next fetch asks for; empty when the settings name none.
static const u8 *ChooseBannerPage()
{
	CMyApplication *app = gApp;
	// A page already chosen, by a refresh or an earlier call, is kept.
	if (app->mBannerURL[0]) return app->mBannerURL;
	if (app->mCommunityBannerID) {
		const u8 *prefix = _GetCommunityBannerPrefix();
		// mBannerURL is empty here, so the caller asks for nothing.
		if (!prefix[0]) return app->mBannerURL;
		u8 id[16];
		// A u32 needs at most ten decimal digits, which fit the 15 bytes given; the page becomes
		// the prefix followed by the ID, stored in mBannerURL so later calls reuse it.
		id[0] = (u8)std::snprintf((char *)id + 1, sizeof(id) - 1, "%lu", (unsigned long)app->mCommunityBannerID);
		_CopyPString(app->mBannerURL, prefix, 255);
		AppendPText(app->mBannerURL, id);
	} else _CopyPString(app->mBannerURL, _GetBannerPageAddress(app->mDefaultBannerCount), 255);
	return app->mBannerURL;
}

static bool IsShownImageType(u32 inType)
{
	return inType == kImageType_BMP || inType == kImageType_JPEG || inType == kImageType_PICT ||
		inType == kImageType_GIF;
}

void CMyApplication::GetRemoteBanner()
{
	if (mHasQuit) return;
	// The previous image is dropped first, so a fetch that brings none leaves nothing to show.
	ClearBannerImage();
	// When the server banner's turn comes, it is shown instead and no page is fetched.
	if (DoCheckServerBanner()) return;
	const u8 *page = ChooseBannerPage();
	if (!page[0]) return;	// no page configured: no task comes and goes in the list
	new CMyGetBannerTask(nullptr, page, mCommunityBannerID ? msg_ShowCommunityBanner : msg_ShowBanner);
}

void CMyApplication::GetRemoteBannerTime()
{
	if (mHasQuit) return;
	const u8 *page = ChooseBannerPage();
	// Message 0: the task only updates the timing values.
	if (page[0]) new CMyGetBannerTimeTask(nullptr, page, 0);
}

void CMyApplication::TakeBannerTimes(const void *inBody, u32 inSize)
{
	// Fields start at the current values, so whatever the search does not set stays as it was.
	SMyBannerTimes times = {mAppTime, mServTime, mTrakTime, mServRatio, mTrakRatio};
	CMyBannerPage::SearchCVBannerTimeTag(inBody, inSize, times);
	mAppTime = times.appTime;
	mServTime = times.servTime;
	mTrakTime = times.trakTime;
	mServRatio = times.servRatio;
	mTrakRatio = times.trakRatio;
}

void CMyApplication::ClearBannerImage()
{
	UMemory::Dispose(mBannerImage);
	mBannerImage = nullptr;
	mBannerImageType = 0;
	mBannerImageURL[0] = mBannerImageComment[0] = 0;
	mBannerResolveLevel = 0;
}

bool CMyApplication::SearchTempBanner(const u8 *inImageURL, const u8 *inLink, const u8 *inTooltip, u8 inLevel,
	u8 *outInfo, u32 &outSize)
{
	outInfo[0] = 0;
	outSize = 0;
	// Walked backwards so removing an item skips none; files no longer valid are deleted with
	// their objects.
	for (u32 i = mTempBannerList.GetItemCount(); i >= 1; i--) {
		CEncodedTempFile *file = mTempBannerList.GetItem(i);
		if (file->IsValidFile()) continue;
		mTempBannerList.RemoveItem(file);
		file->DeleteFile();
		delete file;
	}
	for (u32 i = 1; i <= mTempBannerList.GetItemCount(); i++) {
		CEncodedTempFile *file = mTempBannerList.GetItem(i);
		u8 tempName[20];
		// The first file whose name matches the image URL becomes the current banner, and its
		// stored info and size go back for a conditional request.
		if (!file->CompareFileName(inImageURL, tempName)) continue;
		ClearBannerImage();
		u32 type = 0;
		mBannerImage = file->ReadFileData(&type);
		mBannerImageType = type;
		if (inLink && inLink[0]) _CopyPString(mBannerImageURL, inLink, 255);
		if (inTooltip && inTooltip[0]) _CopyPString(mBannerImageComment, inTooltip, 255);
		mBannerResolveLevel = inLevel;
		file->GetFileInfo(outInfo, 64);
		outSize = file->GetFileSize();
		return true;
	}
	return false;
}

void CMyApplication::SetBannerImage(const void *inData, u32 inSize, u32 inType, const u8 *inImageURL,
	const u8 *inLink, const u8 *inTooltip, u8 inLevel, bool inNoCache, const u8 *inInfo)
{
	ClearBannerImage();
	// Set in memory before any caching, so the banner is kept even when caching is skipped or the
	// write fails.
	mBannerImage = UMemory::NewHandle(inData, inSize);
	mBannerImageType = inType;
	if (inLink && inLink[0]) _CopyPString(mBannerImageURL, inLink, 255);
	if (inTooltip && inTooltip[0]) _CopyPString(mBannerImageComment, inTooltip, 255);
	mBannerResolveLevel = inLevel;
	if (inNoCache) return;
	// Earlier files for the same URL are removed, backwards so removal skips none.
	for (u32 i = mTempBannerList.GetItemCount(); i >= 1; i--) {
		CEncodedTempFile *file = mTempBannerList.GetItem(i);
		u8 tempName[20];
		if (!file->CompareFileName(inImageURL, tempName)) continue;
		mTempBannerList.RemoveItem(file);
		file->DeleteFile();
		delete file;
	}
	// The cache is bounded: the oldest image goes first.
	while (mTempBannerList.GetItemCount() >= kMaxCachedBanners) {
		// Evicts from the front until the count is below kMaxCachedBanners, leaving room for the
		// file added below.
		CEncodedTempFile *oldest = mTempBannerList.GetItem(1);
		mTempBannerList.RemoveItem(oldest);
		oldest->DeleteFile();
		delete oldest;
	}
	CEncodedTempFile *file = new CEncodedTempFile;
	try {
		file->SetTempFile(inImageURL, inType);
		file->SetFileInfo(inInfo);
		// A file that cannot be written is deleted and not listed, leaving the banner only in
		// memory.
		if (!file->WriteFileData(inData, inSize)) {
			file->DeleteFile();
			delete file;
			return;
		}
	} catch (...) {
		// An exception during setup frees the object and passes on.
		delete file;
		throw;
	}
	mTempBannerList.AddItem(file);
}

void CMyApplication::SetAgreementImage(const void *inData, u32 inSize, u32 inType, const u8 *inLink,
	const u8 *inTooltip, u8 inLevel)
{
	// The old image is disposed only after the new handle exists.
	THdl image = UMemory::NewHandle(inData, inSize);
	UMemory::Dispose(mAgreementImage);
	mAgreementImage = image;
	mAgreementImageType = inType;
	_CopyPString(mAgreementImageURL, inLink, 255);
	_CopyPString(mAgreementImageComment, inTooltip, 255);
	mAgreementResolveLevel = inLevel;
	// Resetting the count makes the server banner wait a full ratio of turns again; see
	// DoCheckServerBanner.
	mAgreementImageCount = 0;
}

void CMyApplication::DeleteAllTempBanner()
{
	// Taken from the end; an SError while deleting a file is ignored so every object is still
	// freed.
	while (u32 count = mTempBannerList.GetItemCount()) {
		CEncodedTempFile *file = mTempBannerList.GetItem(count);
		mTempBannerList.RemoveItem(file);
		try {
			file->DeleteFile();
		} catch (const SError &) {
		}
		delete file;
	}
}

void CMyApplication::DoShowBannerToolbar(bool inCommunity)
{
	if (!mToolsWin) return;
	u32 now = UDateTime::GetMilliseconds();
	// The server banner keeps the toolbar until mServTime has passed since it went up: shown at
	// 10000 with mServTime 60000, a call at 40000 sees 30000 and only clears the fetched image.
	// With a community ID set, only the community message shows an image.
	if ((!mIsAppBanner && mBannerStartTime && now - mBannerStartTime < mServTime) ||
			(mCommunityBannerID && !inCommunity)) {
		ClearBannerImage();
		return;
	}
	bool shown = false;
	if (mBannerImage) {
		// The fetched image reaches the toolbar only if its type can be shown, and is cleared
		// either way.
		if (IsShownImageType(mBannerImageType))
			shown = mToolsWin->SetImageHdl(mBannerImage, mBannerImageType, mBannerImageURL, mBannerImageComment,
				mBannerResolveLevel);
		ClearBannerImage();
	} else if (!mCommunityBannerID) {
		// The next page waits for the next turn: fetching it at once would run through pages that all fail
		// (no network) without end.
		mDefaultBannerCount = (u8)((mDefaultBannerCount + 1) % kBannerPageCount);
		_CopyPString(mBannerURL, _GetBannerPageAddress(mDefaultBannerCount), 255);
	}
	if (!shown) {
		// Nothing shown: a community setup with a server image shows that instead, which starts
		// its own timer; otherwise the built-in banner.
		if (mCommunityBannerID && mAgreementImage) {
			DoShowServerBannerToolbar();
			return;
		}
		GetResourceBanner();
	}
	// The app banner stays for mAppTime; mIsAppBanner marks it current for the time check above.
	if (mBannerTimer) UTimer::Start(mBannerTimer, mAppTime, 1);
	mBannerStartTime = UDateTime::GetMilliseconds();
	mIsAppBanner = true;
}

void CMyApplication::DoShowServerBannerToolbar()
{
	if (!mToolsWin || !mAgreementImage || !IsShownImageType(mAgreementImageType)) return;
	mToolsWin->SetImageHdl(mAgreementImage, mAgreementImageType, mAgreementImageURL, mAgreementImageComment,
		mAgreementResolveLevel);
	if (mBannerTimer) UTimer::Start(mBannerTimer, mServTime, 1);
	mBannerStartTime = UDateTime::GetMilliseconds();
	// After a server banner the page's timing values are fetched again; after the app banner the
	// flag only turns off.
	if (!mIsAppBanner) GetRemoteBannerTime();
	else mIsAppBanner = false;
}

bool CMyApplication::DoCheckServerBanner()
{
	// Only a connected, agreed session with a showable server image competes for the turn.
	if (!mIsConnected || !mIsAgreed || !mAgreementImage || !IsShownImageType(mAgreementImageType)) return false;
	// Every call counts a turn and the server banner wins once the count passes mServRatio: with a
	// ratio of 3, calls 1 to 3 return false and call 4 shows it and restarts the count.
	if (++mAgreementImageCount <= mServRatio) return false;
	DoShowServerBannerToolbar();
	mAgreementImageCount = 0;
	return true;
}

// 122: 152 the type code, 153 the page ("URL ") or the image's link. Whatever came before it ends here.
void CMyApplication::ProcessTran_ServerBanner(TFieldData inFields)
{
	// Tasks of an earlier 122 are ended first, so none of them can set an image after this one.
	EndServerBannerTasks();
	ClearAgreementImage();
	SMyServerBanner banner;
	ReadServerBanner(inFields, banner);
	mAgreementImageType = banner.type;
	if (banner.type == kImageType_URL) {
		if (banner.hasAddress)
			new CMyGetBannerTask(PSTR("\x18" "Loading Server Banner..."), banner.address, msg_ShowServerBanner);
		else mAgreementImageType = 0;
		return;
	}
	// For an image, the address is its link; the image itself comes from the download task.
	_CopyPString(mAgreementImageURL, banner.address, 255);
	new CMyDownloadBannerTask(banner.type, banner.address);
}

void CMyApplication::EndServerBannerTasks()
{
	// Finished tasks are skipped; of the page tasks, only those posting msg_ShowServerBanner are
	// abandoned.
	for (u32 i = 1; i <= mTaskList.GetItemCount(); i++) {
		CMyTask *task = mTaskList.GetItem(i);
		if (task->mIsFinished) continue;
		if (CMyDownloadBannerTask *download = dynamic_cast<CMyDownloadBannerTask *>(task)) download->End();
		else if (CMyGetBannerTask *page = dynamic_cast<CMyGetBannerTask *>(task))
			if (page->mMsg == msg_ShowServerBanner) page->Abandon();
	}
}

void CMyApplication::LaunchUrl(THdl inAddress, u8 inLevel)
{
	// A link without a resolve level starts no task here.
	if (!inLevel || mHasQuit) return;
	new CMyLaunchUrlTask(inAddress, inLevel);
}

bool CMyApplication::OpenBannerLink(const void *inText, u32 inSize)
{
	// Cleaned into kMaxLaunchedLink bytes; the classification then chooses: system links go to the
	// shell, Corvane links are posted as msg_OpenURL with their bytes, and anything else opens
	// nothing and returns false.
	u8 link[kMaxLaunchedLink];
	u32 size = UTransport::CleanUpAddressText(0, inText, inSize, link, sizeof(link));
	switch (ClassifyBannerLink(link, size)) {
		case kBannerLink_System: return ShellLaunchURL(link, size);
		case kBannerLink_Corvane: PostAppMessage(msg_OpenURL, link, size); return true;
		default: return false;
	}
}

bool CMyApplication::ShellLaunchURL(const void *inText, u32 inSize)
{
	// True when the system's launch reports success.
	return UTransport::LaunchURL(inText, inSize);
}
