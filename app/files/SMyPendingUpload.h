#pragma once
// An upload that waits for its folder's listing, which tells whether the server already holds part of it. The
// wait is a record, not a loop: the listing's task resolves it, and a posted message then asks and starts it.
#include "Base.h"

enum : u32 { kMsg_RunUploads = 1130 };
enum : u16 { kFilesStyle_List = 0, kFilesStyle_Tree = 1, kFilesStyle_Explorer = 2 };

struct SMyPendingUpload {
	TPtr path;	// the server folder; null for the root
	u32 pathSize;
	TFileSysRef ref;	// the local file or folder, owned
	bool isFolder;
	bool queue;
	bool fromDrop;	// box 134's second answer skips the item instead of cancelling the upload
	bool resolved;	// the listing came, or none will
	bool partial;	// the listing holds a partial upload of it
};

// Takes the reference. Asks at once when the folder's listing is cached, else after a listing task.
void QueueUpload(const void *inPath, u32 inPathSize, TFileSysRef inRef, bool inIsFolder, bool inQueue, bool inFromDrop);
void RunResolvedUploads();	// the resolved ones, in order, each removed first
void StartUpload(const SMyPendingUpload &inUpload);	// box 134 when partial, then the task, while connected
