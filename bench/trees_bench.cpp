// Times the tree store's Sort of the roots and of every root's children against std::stable_sort of the same
// pointers, on a forest of 1,000 roots of 99 children each; and appending roots one by one.
#include "CPtrTree.h"
#include "UError.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

const u32 kRoots = 1000;
const u32 kChildren = 99;
const u32 kAppends = 400000;

struct SKeyed {
	u32 key;
};

s32 CompareKeys(SKeyed *inA, SKeyed *inB, void *)
{
	return inA->key < inB->key ? -1 : inA->key > inB->key;
}

bool KeyLess(const SKeyed *inA, const SKeyed *inB) { return inA->key < inB->key; }

double Milliseconds(std::chrono::steady_clock::time_point inStart)
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inStart).count();
}

// The same fixed-seed keys for both sides.
std::vector<SKeyed> MakeKeys()
{
	std::vector<SKeyed> keys(kRoots * (kChildren + 1));
	u32 seed = 20261215;
	for (SKeyed &k : keys) {
		seed = seed * 1664525 + 1013904223;
		k.key = (seed >> 8) % 5000;
	}
	return keys;
}

double TimeTreeSort(std::vector<SKeyed> &ioKeys)
{
	CPtrTree<SKeyed> tree;
	for (u32 r = 0; r < kRoots; r++) tree.AddItem(0, &ioKeys[r * (kChildren + 1)]);
	// Children go in from the last root back, so each AddItem's subtree scan stays short.
	for (u32 r = kRoots; r >= 1; r--)
		for (u32 c = 1; c <= kChildren; c++) tree.AddItem(r, &ioKeys[(r - 1) * (kChildren + 1) + c]);
	auto start = std::chrono::steady_clock::now();
	tree.Sort(0, CompareKeys, nullptr);
	for (u32 root = 1; root <= tree.GetTreeCount(); root = tree.GetSubtreeEnd(root) + 1)
		tree.Sort(root, CompareKeys, nullptr);
	return Milliseconds(start);
}

double TimeStableSort(std::vector<SKeyed> &ioKeys)
{
	std::vector<SKeyed *> roots;
	std::vector<std::vector<SKeyed *>> children(kRoots);
	for (u32 r = 0; r < kRoots; r++) {
		roots.push_back(&ioKeys[r * (kChildren + 1)]);
		for (u32 c = 1; c <= kChildren; c++) children[r].push_back(&ioKeys[r * (kChildren + 1) + c]);
	}
	auto start = std::chrono::steady_clock::now();
	std::stable_sort(roots.begin(), roots.end(), KeyLess);
	for (auto &list : children) std::stable_sort(list.begin(), list.end(), KeyLess);
	return Milliseconds(start);
}

// Appends to a growing array: quadratic copying when the array grows by a fixed step.
double TimeAppends()
{
	SKeyed item = {0};
	CPtrTree<SKeyed> tree;
	auto start = std::chrono::steady_clock::now();
	for (u32 i = 0; i < kAppends; i++) tree.AddItem(0, &item);
	return Milliseconds(start);
}

int Run()
{
	std::vector<SKeyed> keys = MakeKeys();
	double tree = TimeTreeSort(keys), stable = TimeStableSort(keys);
	std::printf("tree Sort of %u roots and their %u children each: %.2f ms; std::stable_sort: %.2f ms; ratio %.2f\n",
		kRoots, kChildren, tree, stable, stable > 0 ? tree / stable : 0.0);
	double appends = TimeAppends();
	std::printf("%u root appends: %.2f ms, %.1f ns each\n", kAppends, appends, appends * 1e6 / kAppends);
	return 0;
}

}

int main()
{
	try {
		return Run();
	} catch (const SError &err) {
		std::printf("error %d/%d\n", (int)err.type, (int)err.id);
		return 1;
	}
}
