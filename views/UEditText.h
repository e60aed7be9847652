#pragma once
// The text-editing engine under the editable text views: the text, its display-line table, the selection,
// drawing, mouse, keys and drags. It knows nothing of views: it redraws through its owner's procedures.
#include "Base.h"
#include "Geometry.h"
#include "UKeyboard.h"
#include "UWindow.h"

struct SEditText;

typedef void (*TEditTextDrawProc)(SEditText *inEditText, const SRect &inRect);
typedef void (*TEditTextScreenDeltaProc)(SEditText *inEditText, s32 &outH, s32 &outV);

class UEditText {
public:
	// Lifetime and geometry. What New returns, the caller Disposes.
	static SEditText *New(const SRect &inBounds, u16 inMargin);
	static void Dispose(SEditText *inEditText);
	static void SetBounds(SEditText *inEditText, const SRect &inBounds);
	static u32 GetFullHeight(SEditText *inEditText);
	static u32 GetFullWidth(SEditText *inEditText);
	// A one-line editor does not wrap at its width; its owner widens it to its text and scrolls to the caret.
	static void SetOneLine(SEditText *inEditText, bool inOneLine);

	// Font and colour; SetFont takes ownership of the description.
	static void SetFont(SEditText *inEditText, TFontDesc inFont);
	static void SetFont(SEditText *inEditText, const void *inFace, u32 inStyle, u32 inSize, u32 inEffect);
	static TFontDesc GetFont(SEditText *inEditText);
	static void SetFontSize(SEditText *inEditText, u32 inSize);
	static void SetColor(SEditText *inEditText, const SColor &inColor);

	// Selection, activation and editing state.
	static void SetSelect(SEditText *inEditText, u32 inStart, u32 inEnd);
	static void GetSelect(SEditText *inEditText, u32 &outStart, u32 &outEnd);
	static bool SetActive(SEditText *inEditText, bool inActive);
	static void SetEditable(SEditText *inEditText, bool inEditable);
	static bool IsEditable(SEditText *inEditText);
	// The most bytes that typing, pasting and dropping leave in the text (0: no bound); a key that would pass it
	// beeps, a paste or drop takes what fits. The text set by the program is not bounded.
	static void SetMaxSize(SEditText *inEditText, u32 inMaxSize);
	static void SetRef(SEditText *inEditText, void *inRef);
	static void *GetRef(SEditText *inEditText);
	static void SetDrawHandler(SEditText *inEditText, TEditTextDrawProc inProc);
	static void SetScreenDeltaHandler(SEditText *inEditText, TEditTextScreenDeltaProc inProc);

	// Text. SetTextHandle takes ownership; the caller owns what DetachTextHandle returns.
	static void SetText(SEditText *inEditText, const void *inData, u32 inSize);
	static u32 GetText(SEditText *inEditText, void *outData, u32 inMaxSize);
	static u32 GetText(SEditText *inEditText, u32 inOffset, u32 inSize, void *outData, u32 inMaxSize);
	static void SetTextHandle(SEditText *inEditText, THdl inHdl);
	static THdl GetTextHandle(SEditText *inEditText);
	static THdl DetachTextHandle(SEditText *inEditText);
	static void InsertText(SEditText *inEditText, u32 inOffset, const void *inData, u32 inSize, bool inSelectAfter);
	static void ReplaceTextA(SEditText *inEditText, u32 inOffset, u32 inSize, const void *inData, u32 inNewSize,
		bool inSelectAfter);
	static void DeleteText(SEditText *inEditText, u32 inOffset, u32 inSize, bool inSelectAfter);
	static u32 MoveText(SEditText *inEditText, u32 inStart, u32 inSize, u32 inDest, bool inSelectAfter);
	static bool IsEmpty(SEditText *inEditText);
	static u32 GetTextSize(SEditText *inEditText);
	static void ClipCopy(SEditText *inEditText);

	// Drawing, mouse, keys and drags; points are in the coordinates of the bounds.
	static void Draw(SEditText *inEditText, TImage inImage, const SRect &inUpdate, u16 inOptions);
	static void BlinkCaret(SEditText *inEditText);
	static bool GetCaretRect(SEditText *inEditText, SRect &outRect);
	static void MouseDown(SEditText *inEditText, const SMouseMsgData &inMsg);
	static void MouseUp(SEditText *inEditText, const SMouseMsgData &inMsg);
	static void MouseEnter(SEditText *inEditText, const SMouseMsgData &inMsg);
	static void MouseMove(SEditText *inEditText, const SMouseMsgData &inMsg);
	static void MouseLeave(SEditText *inEditText, const SMouseMsgData &inMsg);
	static bool KeyChar(SEditText *inEditText, const SKeyMsgData &inMsg);
	static void DragEnter(SEditText *inEditText, const SDragMsgData &inMsg);
	static void DragMove(SEditText *inEditText, const SDragMsgData &inMsg);
	static void DragLeave(SEditText *inEditText, const SDragMsgData &inMsg);
	static bool Drop(SEditText *inEditText, const SDragMsgData &inMsg);
	static bool IsSelfDrag(SEditText *inEditText, TDrag inDrag);

	// The line table over bare handles; image has the text's font selected, width is the wrap width.
	static void LowCalcLines(TImage inImage, THdl inText, THdl inLineStarts, u32 inWidth, u32 &ioLineCount);
	static bool LowInsert(TImage inImage, THdl inText, THdl inLineStarts, u32 inWidth, u32 &ioLineCount,
		u32 inOffset, const void *inData, u32 inSize, u32 *outFirst = nullptr, u32 *outLast = nullptr);
	static bool LowDelete(TImage inImage, THdl inText, THdl inLineStarts, u32 inWidth, u32 &ioLineCount,
		u32 inOffset, u32 inSize, u32 *outFirst = nullptr, u32 *outLast = nullptr);
	static bool LowReplace(TImage inImage, THdl inText, THdl inLineStarts, u32 inWidth, u32 &ioLineCount,
		u32 inOffset, u32 inSize, const void *inData, u32 inNewSize, u32 *outFirst = nullptr,
		u32 *outLast = nullptr);
};
