/*
 * Runs the tree window: it builds a CMyFileTreeView that takes this window both as its file window
 * and as the folder its root shows, and answers the file window's questions from that tree.
 * GetContent clears the tree, shows loading and asks for the folder's content; listings come back
 * through SetContent, which fills the tree only when it holds the folder and caches the list when
 * asked. SetAccess runs again on selection and content changes so the buttons follow the selected
 * item.
 */
#include "CMyFileTreeWin.h"
#include "CContainerView.h"
#include "CLabelView.h"
#include "CMyGetFileListTask.h"
#include "CScrollerView.h"
#include "Corvane.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 300, kHeight = 260, kMinWidth = 280, kMinHeight = 150 };

}

// A folder the tree does not hold is another window's: nothing changes, not even the status.
bool SetTreeContent(CMyFileTreeView *inTree, const void *inPath, u32 inPathSize, TFieldData inFields)
{
	u32 index;
	// Checked first, so another window's listing neither clears rows nor changes the status.
	if (!inTree->GetFolderIndex(inPath, inPathSize, index)) return false;
	inTree->DeletePath(inPath, inPathSize);
	inTree->AddListFromFields(inPath, inPathSize, inFields);
	inTree->SetStatus(inTree->GetTreeCount() ? kStatus_None : kStatus_Empty);
	return true;
}

void RefreshTree(CMyFileTreeView *inTree, u16 inMods)
{
	// With no selection the refresh path is the window's folder, so Alt refreshes the whole
	// window.
	if (inMods & kMod_Alt) inTree->DeselectAllTreeItems();
	u32 size = 0;
	StPtr path(inTree->RefreshSelectedFolderPath(size));
	// Refreshing a sub-folder keeps the rows already shown and their status.
	if (!inTree->GetTreeCount()) inTree->SetStatus(kStatus_Loading);
	new CMyGetFileListTask(path, size);
}

CMyFileTreeWin::CMyFileTreeWin(TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsTreeWin<SMyFileItem>(SRect(0, 0, kWidth, kHeight), inPath, inPathSize, inPathSum), CMyFileWin(this),
	  mScroller(nullptr)
{
	SetFrame((const u8 *)"\x05" "Files", kMinWidth, kMinHeight, kIcon_Folder);
	SRect content;
	mScroller = MakeItemsScroller(content);
	CMyFileTreeView *tree = new CMyFileTreeView(mScroller, content, this, this, true);
	tree->mID = kView_FileTree;
	tree->SetVisible(true);
	mTreeView = tree;
	SetParentEnabled();
	SetAccess();
}

CMyFileTreeWin::~CMyFileTreeWin()
{
	// The view's pointers back to this window are cleared, so nothing it does later reaches the
	// window.
	FileTree()->mFileWin = nullptr;
	FileTree()->SetDragAndDropHandler(nullptr);
}

void CMyFileTreeWin::KeyDown(const SKeyMsgData &inMsg)
{
	// Typed search characters and Enter are taken before the window's own keys.
	if (FileKeyDown(inMsg)) return;
	CMyItemsTreeWin<SMyFileItem>::KeyDown(inMsg);
}

void CMyFileTreeWin::GetContent()
{
	FileTree()->DeleteAll();
	SetStatus(kStatus_Loading);
	SetParentEnabled();
	SetAccess();
	GetFileContent(mPathData, mPathSize);
}

void CMyFileTreeWin::SetAccess()
{
	u8 name[256];
	u32 type, size = 0;
	bool isFolder = GetTreeSelection(FileTree(), name, &type, nullptr);
	StPtr folder(FileTree()->GetSelectedParentFolderPath(size));
	SetFileAccess(name, folder, size, type, isFolder);
}

void CMyFileTreeWin::SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache)
{
	if (SetTreeContent(FileTree(), inPath, inPathSize, inFields)) {
		SetAccess();
		SetParentEnabled();
	}
	// Caching does not depend on whether this tree held the folder.
	if (inCache && inFields) gApp->AddCacheFileList(inPath, inPathSize, inFields);
}

CView *CMyFileTreeWin::GetFocusedFileView() const
{
	return mTreeView;
}

CView *CMyFileTreeWin::GetFileView(u32 inViewID) const
{
	return inViewID == kView_FileTree ? mTreeView : nullptr;
}

bool CMyFileTreeWin::GetSelectedItemName(u8 *outName, u32 *outType, const SMouseMsgData *inPress, CView *)
{
	return GetTreeSelection(FileTree(), outName, outType, inPress);
}

bool CMyFileTreeWin::GetSelectedParentFolderPath(TPtr &outPath, u32 &outSize, CView *)
{
	outPath = FileTree()->GetSelectedParentFolderPath(outSize);
	return true;
}

bool CMyFileTreeWin::GetUploadFolderPath(TPtr &outPath, u32 &outSize)
{
	// Uploads and new folders go into the selected folder, or a selected file's folder.
	outPath = FileTree()->GetSelectedFolderPath(outSize);
	return true;
}

bool CMyFileTreeWin::GetNewFolderPath(TPtr &outPath, u32 &outSize)
{
	outPath = FileTree()->GetSelectedFolderPath(outSize);
	return true;
}

bool CMyFileTreeWin::GetDropFolderPath(u32, TPtr &outPath, u32 &outSize)
{
	outPath = FileTree()->GetDropFolderPath(outSize);
	return true;
}

void CMyFileTreeWin::SearchFileName()
{
	SearchTreeNames(mViews.searchText, FileTree());
}

TFileSysRef CMyFileTreeWin::GetItemToUpload()
{
	return FileTree()->GetItemToUpload();
}

void CMyFileTreeWin::ClearUploadList()
{
	FileTree()->ClearUploadList();
}

void CMyFileTreeWin::ItemSelectionChanged(CView *)
{
	SetAccess();
}

void CMyFileTreeWin::Refresh(u16 inMods)
{
	RefreshTree(FileTree(), inMods);
}

bool CMyFileTreeWin::SelectItemNamed(const u8 *inName)
{
	return FileTree()->SelectNames(inName) != 0;
}
