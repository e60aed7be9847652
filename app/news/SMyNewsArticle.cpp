#include "SMyNewsArticle.h"
#include "UByteOrder.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

void CopyCut(u8 *outText, const u8 *inData, u32 inSize)
{
	u32 n = inSize > kArticleTextMax ? kArticleTextMax : inSize;
	outText[0] = (u8)n;
	if (n) std::memcpy(outText + 1, inData, n);
}

// One record at ioPos; false when it does not fit the data.
bool ReadRecord(const u8 *p, u32 inSize, u32 &ioPos, SMyNewsArticle &outArticle, u32 &outParent)
{
	u32 pos = ioPos;
	if (inSize - pos < kArticleRecordHeadSize + 1) return false;
	const u8 *r = p + pos;
	outArticle.id = ReadBE32(r);
	outArticle.dts.year = ReadBE16(r + 4);
	outArticle.dts.msecs = ReadBE16(r + 6);
	outArticle.dts.seconds = ReadBE32(r + 8);
	outParent = ReadBE32(r + 12);
	outArticle.flags = ReadBE32(r + 16);
	outArticle.flavCount = ReadBE16(r + 20);
	u32 t = r[22];
	pos += kArticleRecordHeadSize;
	if (inSize - pos < t + 1) return false;
	CopyCut(outArticle.title, p + pos, t);
	pos += t;
	u32 n = p[pos++];
	if (inSize - pos < n) return false;
	CopyCut(outArticle.poster, p + pos, n);
	pos += n;
	for (u32 f = 0; f < outArticle.flavCount; f++) {
		if (inSize - pos < 1) return false;
		u32 m = p[pos++];
		if (inSize - pos < m + 2) return false;
		outArticle.flavors |= FlavorCodeOf(p + pos, m);
		pos += m;
		outArticle.size += ReadBE16(p + pos);
		pos += 2;
	}
	ioPos = pos;
	return true;
}

// A link field of 1, 2 or 4 bytes; absent, or of another size, is none.
u32 LinkOf(TFieldData inFields, u16 inID)
{
	u32 size = UFieldData::GetFieldSize(inFields, inID);
	return size == 1 || size == 2 || size == 4 ? (u32)UFieldData::GetInteger(inFields, inID) : 0;
}

enum : u16 {
	kField_Flavor = 327, kField_Title = 328, kField_Poster = 329, kField_Date = 330, kField_Prev = 331,
	kField_Next = 332, kField_Data = 333, kField_Parent = 335, kField_FirstChild = 336
};

// The threads as they grow, to compare two articles' places in pre-order: each node keeps a jump pointer (to an
// ancestor whose depth depends on its own depth only), so finding an ancestor or two paths' meeting point takes a
// logarithmic walk even down a thread 10,000 deep.
class CThreadForest {
public:
	explicit CThreadForest(u32 inCount) : mParent(inCount, -1), mDepth(inCount, 0), mJump(inCount, 0) {}

	// The node becomes the last child of inParent, or the last root when inParent is -1.
	void Add(u32 inNode, s32 inParent)
	{
		mParent[inNode] = inParent;
		if (inParent < 0) {
			mJump[inNode] = inNode;
			return;
		}
		u32 p = (u32)inParent, j = mJump[p];
		mDepth[inNode] = mDepth[p] + 1;
		mJump[inNode] = mDepth[p] - mDepth[j] == mDepth[j] - mDepth[mJump[j]] ? mJump[j] : p;
	}

	// Whether inNode comes before a child appended now to inParent, which ends inParent's subtree: unless
	// inNode lies after that subtree.
	bool PrecedesNewChildOf(u32 inNode, u32 inParent) const
	{
		u32 depth = std::min(mDepth[inNode], mDepth[inParent]);
		u32 a = AncestorAt(inNode, depth), b = AncestorAt(inParent, depth);
		if (a == b) return true;	// one holds the other
		// Up to the children of the nearest common ancestor (or two roots): siblings lie in listed order.
		while (mParent[a] != mParent[b]) {
			bool apart = mJump[a] != mJump[b];
			a = apart ? mJump[a] : (u32)mParent[a];
			b = apart ? mJump[b] : (u32)mParent[b];
		}
		return a < b;
	}

	const std::vector<s32> &Parents() const { return mParent; }

private:
	u32 AncestorAt(u32 inNode, u32 inDepth) const
	{
		while (mDepth[inNode] > inDepth)
			inNode = mDepth[mJump[inNode]] >= inDepth ? mJump[inNode] : (u32)mParent[inNode];
		return inNode;
	}

	std::vector<s32> mParent;
	std::vector<u32> mDepth, mJump;
};

}	// namespace

void ReadArticleReply(TFieldData inFields, SMyArticleReply &outReply)
{
	outReply = SMyArticleReply();
	outReply.title[0] = outReply.poster[0] = 0;
	if (!inFields) return;
	UFieldData::GetPString(inFields, kField_Title, outReply.title, sizeof(outReply.title));
	UFieldData::GetPString(inFields, kField_Poster, outReply.poster, sizeof(outReply.poster));
	u8 stamp[8];
	if (UFieldData::GetFieldSize(inFields, kField_Date) == sizeof(stamp)) {
		UFieldData::GetField(inFields, kField_Date, stamp, sizeof(stamp));
		outReply.hasDate = true;
		outReply.dts.year = ReadBE16(stamp);
		outReply.dts.msecs = ReadBE16(stamp + 2);
		outReply.dts.seconds = ReadBE32(stamp + 4);
	}
	outReply.prevID = LinkOf(inFields, kField_Prev);
	outReply.nextID = LinkOf(inFields, kField_Next);
	outReply.parentID = LinkOf(inFields, kField_Parent);
	outReply.firstChildID = LinkOf(inFields, kField_FirstChild);
	char flavor[10];
	outReply.isText = UFieldData::GetFieldSize(inFields, kField_Flavor) == sizeof(flavor) &&
		UFieldData::GetField(inFields, kField_Flavor, flavor, sizeof(flavor)) == sizeof(flavor) &&
		std::memcmp(flavor, "text/plain", sizeof(flavor)) == 0;
	if (!outReply.isText) return;
	u32 size = UFieldData::GetFieldSize(inFields, kField_Data);
	if (size > kArticleTextMaxShown) size = kArticleTextMaxShown;
	outReply.text.resize(size);
	if (size) UFieldData::ReadField(inFields, kField_Data, 0, outReply.text.data(), size);
}

SMyArticleListing::~SMyArticleListing()
{
	for (SMyNewsArticle *a : articles) UMemory::Dispose((TPtr)a);
}

SMyNewsArticle *SMyArticleListing::Take(u32 inIndex)
{
	SMyNewsArticle *a = articles[inIndex];
	articles[inIndex] = nullptr;
	return a;
}

u16 FlavorCodeOf(const u8 *inType, u32 inSize)
{
	struct {
		const char *type;
		u16 code;
	} kFlavors[] = {{"text/plain", kFlavor_Text}, {"image/jpeg", kFlavor_Jpeg}, {"image/gif", kFlavor_Gif}};
	for (const auto &f : kFlavors)
		if (std::strlen(f.type) == inSize && std::memcmp(f.type, inType, inSize) == 0) return f.code;
	return 0;
}

bool ReadArticleListing(const void *inData, u32 inSize, SMyArticleListing &outListing)
{
	const u8 *p = (const u8 *)inData;
	if (!p || inSize < 8) return false;
	u32 pos = 8;
	for (int text = 0; text < 2; text++) {
		if (pos >= inSize || inSize - pos - 1 < p[pos]) return false;
		pos += 1u + p[pos];
	}
	u32 count = ReadBE32(p + 4);
	if (count > kMaxListedArticles) count = kMaxListedArticles;
	outListing.count = count;
	outListing.articles.reserve(count);
	outListing.parentIDs.reserve(count);
	for (u32 i = 0; i < count; i++) {
		SMyNewsArticle *a = (SMyNewsArticle *)UMemory::NewClear(sizeof(SMyNewsArticle));
		u32 parent = 0;
		if (!ReadRecord(p, inSize, pos, *a, parent)) {
			UMemory::Dispose((TPtr)a);
			outListing.cut = true;
			break;
		}
		outListing.articles.push_back(a);
		outListing.parentIDs.push_back(parent);
	}
	return true;
}

void ThreadArticles(const SMyArticleListing &inListing, std::vector<s32> &outParent, std::vector<u32> &outOrder)
{
	u32 n = (u32)inListing.articles.size();
	CThreadForest forest(n);
	std::unordered_map<u32, u32> firstOf;
	firstOf.reserve(n);
	std::vector<u32> childCount(n, 0);
	for (u32 i = 0; i < n; i++) {
		s32 parent = -1;
		if (u32 parentID = inListing.parentIDs[i]) {
			auto it = firstOf.find(parentID);
			if (it != firstOf.end()) parent = (s32)it->second;
		}
		forest.Add(i, parent);
		if (parent >= 0) childCount[parent]++;
		// A repeated id: the one first in pre-order names the parent. A new root comes last in that order.
		auto placed = firstOf.emplace(inListing.articles[i]->id, i);
		if (!placed.second && parent >= 0 && !forest.PrecedesNewChildOf(placed.first->second, (u32)parent))
			placed.first->second = i;
	}
	outParent = forest.Parents();
	// Children in listed order, as offsets into one array.
	std::vector<u32> start(n + 1, 0);
	for (u32 i = 0; i < n; i++) start[i + 1] = start[i] + childCount[i];
	std::vector<u32> children(start[n]), filled(n, 0);
	for (u32 i = 0; i < n; i++)
		if (outParent[i] >= 0) children[start[outParent[i]] + filled[outParent[i]]++] = i;
	outOrder.clear();
	outOrder.reserve(n);
	std::vector<u32> stack;
	for (u32 root = 0; root < n; root++) {
		if (outParent[root] >= 0) continue;
		stack.push_back(root);
		while (!stack.empty()) {
			u32 a = stack.back();
			stack.pop_back();
			outOrder.push_back(a);
			for (u32 k = childCount[a]; k-- > 0;) stack.push_back(children[start[a] + k]);
		}
	}
}
