#pragma once
// A request about one server path, a folder's or a news bundle's: it keeps a copy of the path (null: the root) and
// the last level's name.
#include "CorvaneTasks.h"

class CMyPathTask : public CMyTransactTask {
public:
	~CMyPathTask() override;

	TPtr mPathData;
	u32 mPathSize;
	u8 mName[256];	// empty for the root

protected:
	CMyPathTask(const void *inPath, u32 inPathSize);
	bool TakeListing();	// reports progress; true once the reply is in mFieldData (a server error raises)
	static void PostServerText(const char *inText);	// shown as the server's error texts are
};
