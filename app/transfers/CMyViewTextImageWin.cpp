/*
 * Shows one server file at a time in a window that is reused across previews. SetViewTextImageWin
 * clears the last preview and builds either a read-only text view or a scroller holding a picture
 * view and its decoder. The task then calls InsertText or InsertImage for each chunk. Each call
 * passes the chunk through mFeed, shows what the feed allows and writes the kept bytes to the
 * temporary file; pictures are also decoded and the window is sized to them. The task and the
 * window point at each other, and each side clears the other's pointer before it goes away.
 */
#include "CMyViewTextImageWin.h"
#include "CAnimatedGifView.h"
#include "CContainerView.h"
#include "CDecompressBmp.h"
#include "CDecompressGif.h"
#include "CDecompressJpeg.h"
#include "CDecompressPict.h"
#include "CImageView.h"
#include "CMyTransferTask.h"
#include "CMyViewFileTask.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "Corvane.h"
#include "SMyFileItem.h"
#include "UEditText.h"
#include "UError.h"
#include "UFontDesc.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UText.h"
#include "UWindow.h"

namespace {

// These are the text window's size, the smallest picture window width, the margin added around a
// picture and the largest window limit.
enum : s32 { kWidth = 370, kHeight = 300, kMinPictureWidth = 108, kPictureMargin = 15, kMaxLimit = 32767 };
enum : u16 { kOptions = 21, kIconID = 417, kTextScrollerOptions = 22, kImageScrollerOptions = 23 };
enum : u16 { kKeepOnScreen = 1, kCentred = 2, kLayer = 4 };
const u8 kSizing = sizing_RightSticky | sizing_BottomSticky;
// A GIF decoder stops after each image of the stream; this many rounds a chunk end a broken one.
const u32 kMaxDecodeRounds = 10000;

// Only the four picture types get a decoder; text and any other type get null.
CDecompressImage *NewDecoder(u32 inType, u32 inSize)
{
	switch (inType) {
		case kViewType_Jpeg: return new CDecompressJpeg(inSize, true);
		case kViewType_Gif: return new CDecompressGif(inSize, true);
		case kViewType_Pict: return new CDecompressPict(inSize, true);
		case kViewType_Bmp: return new CDecompressBitmap(inSize, true);
		default: return nullptr;
	}
}

bool IsPictureType(u32 inType)
{
	return inType == kViewType_Jpeg || inType == kViewType_Gif || inType == kViewType_Pict || inType == kViewType_Bmp;
}

}

CMyViewTextImageWin::CMyViewTextImageWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, kOptions), mContainerView(nullptr),
	  mScrollView(nullptr), mTextView(nullptr), mImageView(nullptr), mDecompressImage(nullptr), mPath(nullptr),
	  mPathSize(0), mViewType(0), mViewFileTask(nullptr), mNewWindow(true), mWinBounds(0, 0, 0, 0)
{
	mName[0] = 0;
	_SetWinIcon(mWindow, kIconID);
	// Every window joins the application's list, which MakeViewWindow searches for a free window;
	// the destructor takes it off.
	gApp->mViewWinList.AddItem(this);
	mContainerView = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	mContainerView->mSizing = kSizing;
	mContainerView->SetVisible(true);
}

CMyViewTextImageWin::~CMyViewTextImageWin()
{
	ClearViewTextImageWin();
	// A task still feeding the window is detached first and then deleted, so the task's destructor
	// does not call back into this window.
	if (CMyViewFileTask *task = mViewFileTask) {
		mViewFileTask = nullptr;
		task->EndViewWin();
		delete task;
	}
	// Removed from the list only while the application object still exists.
	if (gApp) gApp->mViewWinList.RemoveItem(this);
	UMemory::Dispose(mPath);
}

void CMyViewTextImageWin::DeleteViews()
{
	delete mImageView;
	delete mTextView;
	delete mScrollView;
	// The pointers are cleared so that the next preview, and the checks in InsertImage and
	// SetTextColor, see no view.
	mImageView = nullptr;
	mTextView = nullptr;
	mScrollView = nullptr;
}

void CMyViewTextImageWin::EndDecoding()
{
	delete mDecompressImage;
	mDecompressImage = nullptr;
	// The fed data goes with the decoder, and a later InsertImage then returns at once because the
	// decoder is null.
	mFeed.FreeData();
}

void CMyViewTextImageWin::ClearViewTextImageWin()
{
	EndDecoding();
	mTempFile.SetTempFile(nullptr, 0);
	mFeed.Clear();
}

void CMyViewTextImageWin::SetPath(const void *inPath, u32 inSize)
{
	if (!inPath || !inSize) return;
	// The copy is made before the old path is disposed, so inPath may point into mPath itself.
	TPtr copy = UMemory::New(inPath, inSize);
	UMemory::Dispose(mPath);
	mPath = copy;
	mPathSize = inSize;
}

bool CMyViewTextImageWin::IsThisFileViewed(const void *inPath, u32 inPathSize, const u8 *inName) const
{
	// A null path counts as size 0, so a root file matches only a window whose own path is missing
	// or empty. An empty or null name never matches.
	u32 size = inPath ? inPathSize : 0, own = mPath ? mPathSize : 0;
	if (size != own || (size && !UMemory::Equal(mPath, inPath, size))) return false;
	return inName && inName[0] && inName[0] == mName[0] && UMemory::Equal(mName + 1, inName + 1, inName[0]);
}

void CMyViewTextImageWin::SetViewTextImageWin(CMyViewFileTask *inTask, const void *inPath, u32 inPathSize,
	const u8 *inName, u32 inViewType, u32 inTotalSize, bool inNewWindow)
{
	DeleteViews();
	ClearViewTextImageWin();
	// A file of the root after one in a folder: the old folder must not stay.
	UMemory::Dispose(mPath);
	mPath = nullptr;
	mPathSize = 0;
	SetPath(inPath, inPathSize);
	_CopyPString(mName, inName, 255);
	mViewType = inViewType;
	u8 shortName[32], safe[256];
	_CopyPString(shortName, inName, 31);
	// The name only suggests where to save; the rules apply to it first.
	MakeLocalFileName(inName, safe);
	// When the rules leave the name empty, a fixed name is used instead.
	mTempFile.SetTempFile(safe[0] ? safe : PSTR("\x07" "Preview"), inViewType);
	u8 title[64];
	title[0] = (u8)UText::Format(title + 1, 63, "View: %#s", shortName);
	UWindow::SetTitle(mWindow, title);
	mViewFileTask = inTask;
	mNewWindow = inNewWindow;
	mFeed.Start(inTotalSize, IsPictureType(inViewType));
	if (inViewType == kViewType_Text) MakeTextView(inNewWindow);
	else if (IsPictureType(inViewType)) MakeImageView(inTotalSize);
}

void CMyViewTextImageWin::MakeTextView(bool inNewWindow)
{
	SRect b(0, 0, 0, 0);
	if (!inNewWindow) UWindow::GetBounds(mWindow, b);
	// A new window starts at 0,0 and a reused one keeps its place, while remembered bounds with a
	// nonzero origin override both. The size is always 370 by 300.
	if (mWinBounds.left || mWinBounds.top) b = mWinBounds;
	b = SRect(b.left, b.top, b.left + kWidth, b.top + kHeight);
	UWindow::SetLimits(mWindow, 300, 100, kMaxLimit, kMaxLimit);
	SetBounds(b);
	SRect c = mContainerView->mBounds;
	// The scroller overlaps the container by 2 pixels on each side.
	mScrollView = CTextView::MakeTextBoxView(mContainerView, SRect(-2, -2, c.GetWidth() + 2, c.GetHeight() + 2),
		kTextScrollerOptions, &mTextView);
	mScrollView->mSizing = kSizing;
	mTextView->SetFont(FontID(fontID_Courier), 0, 12, 0);
	UEditText::SetEditable(mTextView->mText, false);
	mScrollView->SetVisible(true);
	// A new window centres and shows itself once. mNewWindow then goes false, so later previews
	// keep the window in its place.
	if (inNewWindow) {
		SetAutoBounds(kCentred, kLayer);
		SetAutoBounds(kKeepOnScreen, kLayer);
		UWindow::SetVisible(mWindow, 1);
		mNewWindow = false;
	} else {
		SetAutoBounds(kKeepOnScreen, kLayer);
		UWindow::BringToFront(mWindow);
	}
}

void CMyViewTextImageWin::MakeImageView(u32 inTotalSize)
{
	// A new picture window is made zero-sized, and InsertImage sizes it once the picture has
	// bounds.
	if (mNewWindow) SetBounds(SRect(0, 0, 0, 0));
	SRect c = mContainerView->mBounds;
	mScrollView = new CScrollerView(mContainerView, SRect(-1, -1, c.GetWidth() + 1, c.GetHeight() + 1),
		kImageScrollerOptions, 0);
	mScrollView->mSizing = kSizing;
	mScrollView->SetVisible(true);
	mDecompressImage = NewDecoder(mViewType, inTotalSize);
	// A GIF gets the animated view, which is handed the decoder as a GIF decoder; other pictures
	// get a plain image view.
	if (mViewType == kViewType_Gif)
		mImageView = new CAnimatedGifView(mScrollView, SRect(0, 0, 0, 0), static_cast<CDecompressGif *>(mDecompressImage));
	else mImageView = new CImageView(mScrollView, SRect(0, 0, 0, 0), mDecompressImage);
	mImageView->SetVisible(true);
}

void CMyViewTextImageWin::SetTextColor(const SMyColorInfo &inColors)
{
	// Pictures have no text view, so nothing happens for them.
	if (!mTextView || !mScrollView) return;
	SMyColorInfo c = inColors;
	// The clamp works on a copy, so the caller's colours stay as they were.
	CMyPrefs::ClampTextSize(c);
	mScrollView->SetContentColor(c.backColor);
	UEditText::SetColor(mTextView->mText, c.textColor);
	mTextView->SetFontSize(c.textSize);
	mTextView->Refresh();
}

// The whole file goes into the temporary file as it comes, for saving; only its start is shown.
void CMyViewTextImageWin::InsertText(const void *inData, u32 inSize)
{
	// Once the feed is full, later chunks are dropped entirely, from the temporary file too.
	if (!inData || !inSize || mFeed.IsFull()) return;
	u32 before = mFeed.mOffset, show;
	bool notice;
	// The feed reports how many bytes of this chunk to show and whether to add the notice; kept is
	// how much of the chunk it took.
	mFeed.Add(inData, inSize, show, notice);
	u32 kept = mFeed.mOffset - before;
	if (mTextView) {
		u32 end = UEditText::GetTextSize(mTextView->mText);
		if (show) mTextView->InsertText(end, inData, show, false);
		if (notice) {
			// The separator is inserted whole and the notice without its last byte, the string's
			// terminator, both after the shown text.
			mTextView->InsertText(end + show, kPreviewSeparator, sizeof(kPreviewSeparator), false);
			mTextView->InsertText(end + show + sizeof(kPreviewSeparator), kPreviewNotice, sizeof(kPreviewNotice) - 1,
				false);
		}
	}
	if (kept) mTempFile.WriteFileData(inData, kept);
}

void CMyViewTextImageWin::InsertImage(const void *inData, u32 inSize)
{
	// With no decoder or no feed data, decoding has ended and later chunks are ignored.
	if (!inData || !inSize || !mImageView || !mDecompressImage || !mFeed.GetData()) return;
	u32 before = mFeed.mOffset, show;
	bool notice;
	mFeed.Add(inData, inSize, show, notice);
	u32 kept = mFeed.mOffset - before;
	try {
		// Other decoders run once per chunk. A GIF decoder stops after each image, so it runs
		// again on the same data until it is complete, a call returns false or the round cap is
		// reached.
		for (u32 round = 0; round < kMaxDecodeRounds && !mDecompressImage->IsComplete(); round++) {
			if (!mDecompressImage->Decompress(mFeed.GetData(), mFeed.mOffset)) break;
			mImageView->SetImage(0, 0);
			if (mViewType != kViewType_Gif) break;
		}
	} catch (const CErrorMessage &err) {
		// On a decoder error the decoder and the fed data go, the message is shown in a box, and
		// the failure is raised.
		EndDecoding();
		u8 text[256];
		_CopyPString(text, err.mErrorMessage, 255);
		PostTransferMessage("View", text, 1000);
		__Fail(errorType_General, 8, __FILE__, __LINE__, false, true);
	}
	// When the feed is full or the decoder is complete, the picture is finished and the decoder is
	// freed. SetImage runs first if the picture never got a width.
	if (mFeed.IsFull() || mDecompressImage->IsComplete()) {
		if (!mImageView->mWidth) mImageView->SetImage(0, 0);
		mImageView->FinishImage();
		EndDecoding();
	}
	SRect b = mImageView->mBounds;
	// The window resizes only for a picture with an area, and only while hidden or when the size
	// differs from the last one set. mWinBounds keeps that size at origin 0,0.
	if (b.GetWidth() > 0 && b.GetHeight() > 0 &&
		(!UWindow::IsVisible(mWindow) || b.GetWidth() != mWinBounds.GetWidth() || b.GetHeight() != mWinBounds.GetHeight())) {
		SetWindowSize(b);
		mWinBounds = SRect(0, 0, b.GetWidth(), b.GetHeight());
	}
	if (kept) mTempFile.WriteFileData(inData, kept);
}

void CMyViewTextImageWin::SetWindowSize(const SRect &inPictureBounds)
{
	SRect b(mWinBounds.left, mWinBounds.top, mWinBounds.left, mWinBounds.top);
	if (!mNewWindow) UWindow::GetBounds(mWindow, b);
	// The window is the picture plus a 15-pixel margin and at least 108 wide: an 80 by 60 picture
	// gives a 108 by 75 window, which is also set as the largest size.
	s32 width = inPictureBounds.GetWidth() + kPictureMargin, height = inPictureBounds.GetHeight() + kPictureMargin;
	if (width < kMinPictureWidth) width = kMinPictureWidth;
	UWindow::SetLimits(mWindow, 10, 10, width, height);
	SetBounds(SRect(b.left, b.top, b.left + width, b.top + height));
	if (mNewWindow) {
		SetAutoBounds(kCentred, kLayer);
		SetAutoBounds(kKeepOnScreen, kLayer);
		UWindow::SetVisible(mWindow, 1);
		mNewWindow = false;
	} else {
		SetAutoBounds(kKeepOnScreen, kLayer);
		UWindow::BringToFront(mWindow);
	}
}

bool CMyViewTextImageWin::SaveFile()
{
	return mTempFile.SaveFileAs();
}

void CMyViewTextImageWin::KeyDown(const SKeyMsgData &inMsg)
{
	// Control with s saves the preview, and the key still goes on to the window.
	bool s = inMsg.keyChar == 's' || inMsg.keyChar == 'S' || inMsg.keyChar == 0x13;
	if (s && inMsg.mods == kMod_Control) SaveFile();
	CWindow::KeyDown(inMsg);
}

void CMyViewTextImageWin::KeyUp(const SKeyMsgData &inMsg)
{
	// Key releases also go to the picture view when one exists.
	if (mImageView) mImageView->KeyUp(inMsg);
	CWindow::KeyUp(inMsg);
}
