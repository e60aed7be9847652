// An article listing (field 321's data) read into articles, threaded, and built into a plain tree store in the
// order the article view builds it, each reply checked against a plain search for its parent; the read marks of a
// read list checked and purged over it.
#include "CMyNewsReadHistory.h"
#include "CPtrTree.h"
#include "FuzzPlatform.h"
#include "SMyNewsArticle.h"
#include "UMemory.h"
#include <cstdlib>
#include <vector>

namespace {

void Exercise(CFuzzInput &ioInput)
{
	// A read list of a few ids from the front of the input.
	u32 idCount = ioInput.TakeByte() % 8;
	std::vector<u32> ids;
	for (u32 i = 0; i < idCount; i++) {
		u32 id = (u32)ioInput.TakeByte() << 8 | ioInput.TakeByte();
		if (ids.empty() || id > ids.back()) ids.push_back(id);
	}
	CNZReadList *marks = new CNZReadList(ids.data(), (u32)ids.size());
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	std::vector<u8> data(bytes, bytes + size);	// its own block, so a read past the end shows

	SMyArticleListing listing;
	if (!ReadArticleListing(size ? data.data() : nullptr, size, listing)) {
		if (!listing.articles.empty()) std::abort();
		marks->Release();
		return;
	}
	if (listing.count > kMaxListedArticles || listing.articles.size() > listing.count) std::abort();
	if (!listing.cut && listing.articles.size() != listing.count) std::abort();
	if (listing.parentIDs.size() != listing.articles.size()) std::abort();
	marks->mTotalCount = listing.count;
	for (SMyNewsArticle *a : listing.articles) {
		if (a->title[0] > kArticleTextMax || a->poster[0] > kArticleTextMax) std::abort();
		a->read = marks->CheckRead(a->id);
	}

	std::vector<s32> parent;
	std::vector<u32> order;
	ThreadArticles(listing, parent, order);
	u32 n = (u32)listing.articles.size();
	if (parent.size() != n || order.size() != n) std::abort();
	// Every article once, each after its parent; a parent listed before its reply.
	std::vector<u32> treeIndex(n, 0);
	CPtrTree<SMyNewsArticle> tree;
	for (u32 k : order) {
		if (k >= n || treeIndex[k]) std::abort();
		if (parent[k] >= 0 && ((u32)parent[k] >= k || !treeIndex[parent[k]])) std::abort();
		if (parent[k] >= 0 && listing.articles[parent[k]]->id != listing.parentIDs[k]) std::abort();
		u32 index = tree.AddItem(parent[k] >= 0 ? treeIndex[parent[k]] : 0, listing.articles[k]);
		if (!index) index = tree.AddItem(0, listing.articles[k]);
		if (!index) std::abort();
		treeIndex[k] = index;
	}
	// The pre-order: the tree store appended at its end each time.
	for (u32 i = 0; i < n; i++)
		if (treeIndex[order[i]] != i + 1 || tree.GetItem(i + 1) != listing.articles[order[i]]) std::abort();
	// Each reply below the article of its parent id first in that order among those listed before it (the
	// relative order of articles never changes as the tree grows, so the final order tells).
	for (u32 k = 0; k < n; k++) {
		s32 first = -1;
		for (u32 j = 0; j < k && listing.parentIDs[k]; j++)
			if (listing.articles[j]->id == listing.parentIDs[k] && (first < 0 || treeIndex[j] < treeIndex[first]))
				first = (s32)j;
		if (parent[k] != first) std::abort();
	}
	marks->PurgeUnchecked();
	for (u32 i = 0; i < marks->GetIDCount(); i++) {
		bool listed = false;
		for (const SMyNewsArticle *a : listing.articles) listed = listed || a->id == marks->GetIDs()[i];
		if (!listed) std::abort();
	}
	marks->Release();
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
