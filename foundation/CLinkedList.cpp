/*
 * Chains items through their own mNext, so each item sits in at most one list; removals reset
 * mNext to null.
 */
#include "CLinkedList.h"

void CLinkedList::AddFirst(CLink *inLink)
{
	if (!inLink) return;
	inLink->mNext = mHead;
	mHead = inLink;
}

void CLinkedList::AddLast(CLink *inLink)
{
	if (!inLink) return;
	inLink->mNext = nullptr;
	// Walks to the last link field; an empty list needs no special case.
	CLink **next = &mHead;
	while (*next) next = &(*next)->mNext;
	*next = inLink;
}

CLink *CLinkedList::RemoveFirst()
{
	CLink *first = mHead;
	if (first) {
		mHead = first->mNext;
		first->mNext = nullptr;
	}
	return first;
}

bool CLinkedList::RemoveLink(CLink *inLink)
{
	if (!inLink) return false;
	for (CLink **next = &mHead; *next; next = &(*next)->mNext) {
		if (*next == inLink) {
			*next = inLink->mNext;
			inLink->mNext = nullptr;
			return true;
		}
	}
	return false;
}
