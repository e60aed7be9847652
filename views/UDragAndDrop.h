#pragma once
// OLE drag and drop. For now only its start-up.
class UDragAndDrop {
public:
	static bool IsAvailable();
	static void Init();
	static bool IsInitialized();
};
