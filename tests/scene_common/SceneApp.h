#pragma once
// What the scene programs of the end-to-end tests share besides their printed lines: an application that prints
// its errors and looks at its scene on a watch timer, the program's start and end, the choice of a scene by name,
// and the data files of the build tree.
#include "CApplication.h"
#include "Geometry.h"
#include "SceneSay.h"
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CSceneApplication : public CApplication {
public:
	explicit CSceneApplication(u32 inWatchMillisecs = 0);	// 0: no watch timer
	~CSceneApplication() override;
	void Error(const SError &inError) override;	// printed: a box would stop the script
	void Timer(TTimer inTimer) override;	// the watch timer calls Watch

protected:
	virtual void Watch() {}

private:
	TTimer mWatch = nullptr;
};

// Runs the body (it makes the application, opens the scene and runs the loop); prints "quit" when it ends, or
// the error that escaped it. The program's exit code.
int RunScene(const std::function<void()> &inBody);

struct SScene {
	const char *name;
	void (*open)();
};

// The scene of that name, or null.
const SScene *FindScene(const SScene *inScenes, size_t inCount, const char *inName);

std::string HexColor(const SColor &inColor);	// RRGGBB
const u8 *KeptPString(const char *inText);	// a length-prefixed copy, kept for the program's life

// The product's data file (Data\corvane.dat one folder above the program) and, when asked, the test fixtures'
// (Data\fixtures.dat beside it) at the end of the resource search chain while it lives.
class StSceneResources {
public:
	explicit StSceneResources(bool inFixtures = false);
	~StSceneResources();

private:
	void Add(const std::string &inPath);
	std::vector<TRez> mRez;
	std::vector<TFileSysRef> mFiles;
};
