#pragma once
// Code page 936 bytes of the words the search tests use, written as escapes so that they are the
// program's bytes whatever the compiler's execution character set. Macros, so that they join with
// other literals: GONGZUO "+" is the tag list text 工作+.

#define GONGZUO "\xB9\xA4\xD7\xF7"               // 工作 (work)
#define BAOGAO "\xB1\xA8\xB8\xE6"                // 报告 (report)
#define NIANDU_BAOGAO "\xC4\xEA\xB6\xC8" BAOGAO  // 年度报告 (annual report): 年 度 报 告
#define ZHAOPIAN "\xD5\xD5\xC6\xAC"              // 照片 (photo): 照 片
#define JIATING "\xBC\xD2\xCD\xA5"               // 家庭 (family)
#define LVXING "\xC2\xC3\xD0\xD0"                // 旅行 (travel)
#define YINYUE "\xD2\xF4\xC0\xD6"                // 音乐 (music)
#define ZHAO "\xD5\xD5"                          // 照, the first character of 照片
#define ZHANG "\xD5\xC6"                         // 掌: second byte of 照 and first byte of 片
#define QUE "\xC8\xB1"                           // 缺: second byte of 度 and first byte of 报
#define BI "\xB1\xD5"                            // 闭, whose second byte is the first byte of 照
#define SHANG "\x81\x41"                         // 丄, a GBK character whose second byte is "A"
#define CHENG "\xD5\x5C"                         // 誠, whose second byte is "\" (0x5C)
