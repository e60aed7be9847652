#pragma once
// An intrusive singly linked list: its items derive from CLink, and the list never owns or frees them.
#include "Base.h"

class CLink {
public:
	CLink *mNext = nullptr;
};

class CLinkedList {
public:
	CLink *mHead = nullptr;

	void AddFirst(CLink *inLink);
	void AddLast(CLink *inLink);
	CLink *RemoveFirst();
	bool RemoveLink(CLink *inLink);
};
