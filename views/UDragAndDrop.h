#pragma once
// OLE drag and drop. For now its start-up, the drop action, and each window's drop target.
#include "Base.h"

class UDragAndDrop {
public:
	static bool IsAvailable();
	static void Init();
	static bool IsInitialized();
	static void SetDragAction(TDrag inDrag, u16 inAction);	// 0 none, 1 copy, 2 move, 3 link
	static u16 GetDragAction(TDrag inDrag);
	// Stand-ins until drag and drop is built: a rejected drop reports no effect.
	static void AcceptDrop(TDrag inDrag);
	static void RejectDrop(TDrag inDrag);
};
