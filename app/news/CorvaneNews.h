#pragma once
// The news part's transactions, fields, command and view ids and message boxes, and the helpers the news windows
// and commands share.
#include "Base.h"
#include "CorvaneWindows.h"

enum : u16 {
	tran_GetOldNews = 101, tran_NewOldNewsMsg = 102, tran_OldPostNews = 103, tran_GetNewsCatList = 370,
	tran_DeleteNewsItem = 380, tran_NewNewsFolder = 381, tran_NewNewsCategory = 382, tran_GetNewsArticle = 400,
	tran_PostNewsArticle = 410, tran_DeleteNewsArticle = 411
};
enum : u16 {
	kField_OldNewsText = 101, kField_NewNewsFolderName = 201, kField_NewNewsCatName = 322, kField_ArticleID = 326,
	kField_ArticleFlavor = 327, kField_ArticleTitle = 328, kField_ArticlePoster = 329, kField_ArticleDate = 330,
	kField_ArticlePrev = 331, kField_ArticleNext = 332, kField_ArticleData = 333, kField_ArticleFlags = 334,
	kField_ArticleParent = 335, kField_ArticleFirstChild = 336, kField_ArticleDeleteReplies = 337
};
enum : u32 {
	kCmd_OldNewsPost = 1140, kCmd_ArticleListView = 1155, kCmd_NewArticle = 1156, kCmd_NewNewsCategory = 1161,
	kCmd_NewsListView = 1166, kCmd_NewsTreeView = 1167, kCmd_NewsExplTreeView = 1168, kCmd_NewsExplArticleView = 1169,
	kCmd_ArticleGoPrev = 1170, kCmd_ArticleGoNext = 1171, kCmd_ArticleReply = 1172, kCmd_ArticleSend = 1173,
	kCmd_ArticleTitleChanged = 1175, kCmd_ArticleGoParent = 1176, kCmd_ArticleGoFirstChild = 1177
};
enum : s32 {
	kMsgBox_DeleteNewsItem = 160,	// %#s the kind, %#s the name: 1 delete, 2 cancel
	kMsgBox_CloseComposer = 161,	// 1 send, 2 discard, 3 keep
	kMsgBox_EmptyArticle = 162,	// 1 keep writing, 2 close
	kMsgBox_DeleteArticle = 163	// %#s the title: 1 the article, 2 with its replies, 3 cancel
};
enum : u32 { kNewsStyle_List = 0, kNewsStyle_Tree = 1, kNewsStyle_Explorer = 2 };
enum : u32 { kOldNewsSessionTimeout = 400000, kNewsSound = 128 };
enum : s32 { kIcon_NewArticle = 223, kIcon_Reply = 220, kIcon_OpenParent = 221, kIcon_Send = 222 };
// The flat board keeps at most this much text: pushed messages go on top and the oldest text goes.
enum : u32 { kMaxOldNewsText = 256 * 1024 };

class CWindow;

// Box 160 with its two placeholders; a test can answer it instead.
typedef u16 (*TAskNewsItemDeleteProc)(const u8 *inKind, const u8 *inName);
extern TAskNewsItemDeleteProc gAskNewsItemDelete;
