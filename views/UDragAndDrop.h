#pragma once
// Drags built, run and read on opaque records; data travels in flavours named by four-character codes.
#include "Base.h"
#include "Geometry.h"
#include "UWindow.h"

// Flavours with a fixed system form; every other code is carried as raw bytes.
enum {
	kDragFlavor_Text = 0x54455854,	// 'TEXT'
	kDragFlavor_Picture = 0x50494354,	// 'PICT'
	kDragFlavor_Files = 0x46494C45,	// 'FILE'
	kDragFlavor_Path = 0x50415448	// 'PATH'
};

enum { dragAction_None = 0, dragAction_Copy = 1, dragAction_Move = 2, dragAction_Link = 3 };

// Makes a promised file when another program takes the drop; ends the wait on outDone when its work has ended,
// failed or not (_DDEndPromise: the wait may have ended before, on quit).
typedef void (*TDragSendProc)(TDrag inDrag, u32 inItem, u32 inFlavor, void *inContext, bool *outDone);
// Sets the flag of a promise's wait, only while that wait still runs; null and an ended wait are ignored.
void _DDEndPromise(bool *inDone);

class UDragAndDrop {
public:
	static void Init();
	static bool IsAvailable();
	static bool IsInitialized();

	// Building and running the program's own drag.
	static TDrag New();
	static void Dispose(TDrag inDrag);	// null ignored
	static void AddFlavor(TDrag inDrag, u32 inItem, u32 inFlavor, const void *inData, u32 inSize, u32 inFlags);
	static void AddTextFlavor(TDrag inDrag, u32 inItem, const void *inText, u32 inSize, u32 inUnused1 = 0,
		u32 inUnused2 = 0);
	static void AddPromisedFileSysFlavor(TDrag inDrag, u32 inNameLength, const char *inName, u32 inUnused = 0);
	static void SetSendHandler(TDrag inDrag, TDragSendProc inProc, void *inContext);
	static bool Track(TDrag inDrag, SPoint inStart, TRegion inOutline);	// true when it ended in a drop

	// Actions and the answer to a drop.
	static void SetDragAction(TDrag inDrag, u16 inAction);
	static u16 GetDragAction(TDrag inDrag);
	static void AcceptDrop(TDrag inDrag);
	static void RejectDrop(TDrag inDrag);

	// Reading a received drag; items are 1-based.
	static u32 GetItemCount(TDrag inDrag);
	static u32 GetItem(TDrag inDrag, u32 inIndex);
	static u32 GetFlavourCount(TDrag inDrag, u32 inItem);
	static u32 GetFlavor(TDrag inDrag, u32 inIndex, u32 inUnused);	// a clipboard format number, 0 past the end
	static bool HasFlavor(TDrag inDrag, u32 inFlavor);
	static u32 GetFlavorData(TDrag inDrag, u32 inItem, u32 inFlavor, void *outData, u32 inMaxSize, u32 inOffset);
	static u32 GetFlavorDataSize(TDrag inDrag, u32 inItem, u32 inFlavor);
	static TFileSysRef GetFileSysFlavor(TDrag inDrag, u32 inIndex);	// the caller disposes it
	static TFileSysRef GetDropFolder(TDrag inDrag);	// the caller disposes it
	static void CreatedPromisedFile(TDrag inDrag, u32 inItem, TFileSysRef inFile);
	static bool DropLocationIsTrash(TDrag inDrag);

	static void DrawHilite(TImage inImage, const SRect &inRect);
	static bool Equals(TDrag inA, TDrag inB);	// both stand for the same drag
};

// Disposes a drag being built on every path.
class StDrag {
public:
	StDrag() : mDrag(UDragAndDrop::New()) {}
	~StDrag() { UDragAndDrop::Dispose(mDrag); }
	StDrag(const StDrag &) = delete;
	StDrag &operator=(const StDrag &) = delete;
	operator TDrag() const { return mDrag; }

private:
	TDrag mDrag;
};

class CDragAndDroppable;

// The owner of draggable views: builds their drags and takes drops on them.
class CDragAndDropHandler {
public:
	virtual ~CDragAndDropHandler() = default;
	virtual void HandleDrag(CDragAndDroppable *inSource, const SMouseMsgData &inMsg);
	virtual void HandleSetDragAction(CDragAndDroppable *inSource, const SDragMsgData &inMsg);
	virtual bool HandleDrop(CDragAndDroppable *inSource, const SDragMsgData &inMsg);
};

// Mix-in of views whose items can be dragged.
class CDragAndDroppable {
public:
	virtual ~CDragAndDroppable() = default;
	virtual void SetDragAndDropHandler(CDragAndDropHandler *inHandler);
	CDragAndDropHandler *GetDragAndDropHandler() const { return mDragAndDropHandler; }

protected:
	CDragAndDropHandler *mDragAndDropHandler = nullptr;
};

// Shared by the portable part and the platform part.
enum { kDDMedium_Global = 1, kDDMedium_File = 2, kDDMedium_Picture = 32 };
enum { kDDFormat_Text = 1, kDDFormat_Bitmap = 2, kDDFormat_Files = 15, kDDFormat_Path = 0x7468 };
enum { kDDEffect_None = 0, kDDEffect_Copy = 1, kDDEffect_Move = 2, kDDEffect_Link = 4 };
const u32 kDDSizeHeader = 4;	// the native length ahead of raw flavour bytes
const u32 kDDMaxBlockSize = 0x40000000;	// refuse to build anything larger

struct SDDForm {
	u16 format;
	u32 medium;
};
SDDForm _DDFormOf(u32 inFlavor);
u32 _DDMediumOfFormat(u16 inFormat);
u32 _DDEffectOfAction(u16 inAction);
// An effect the source does not allow would end the drag without a drop: copy, move or link instead, if allowed.
u32 _DDNarrowEffect(u32 inEffect, u32 inAllowed);

// Outgoing text: CR becomes CR LF, bytes go to the system code page, one zero ends it. 0 when too large.
u32 _DDTextBlockSize(const void *inText, u32 inSize);
void _DDWriteTextBlock(const void *inText, u32 inSize, u8 *outBlock);
// Incoming text, bounded by the block: line feeds dropped, bytes mapped back, up to the first zero.
u32 _DDReadTextBlock(const u8 *inBlock, u32 inBlockSize, u32 inOffset, void *outData, u32 inMaxSize);
u32 _DDTextBlockDataSize(const u8 *inBlock, u32 inBlockSize);
// Raw flavour blocks: a native length, then the bytes; bounded by the block.
void _DDWriteSizedBlock(const void *inData, u32 inSize, u8 *outBlock);
u32 _DDReadSizedBlock(const u8 *inBlock, u32 inBlockSize, u32 inOffset, void *outData, u32 inMaxSize);
u32 _DDSizedBlockDataSize(const u8 *inBlock, u32 inBlockSize);
// The path of a promised file in the folder; the name goes through the name rules. 0 when it cannot be made.
u32 _DDPromisedFilePath(const char *inFolder, u32 inFolderLength, const char *inName, u32 inNameLength,
	char *outPath, u32 inMaxSize);
const u32 kDDFileListHeader = 20;	// offset of the names, point, client-area flag, wide flag
bool _DDFileListIsSound(const u8 *inBlock, u32 inBlockSize);
// Runs the send callback and the event loop until it is done, it fails, or the program quits.
void _DDKeepPromise(TDragSendProc inProc, TDrag inDrag, void *inContext);
// A native window takes drops from here until it is revoked, before it goes.
void _DDRegisterWinForDrop(TWindow inWindow);
void _DDRevokeWinForDrop(TWindow inWindow);
