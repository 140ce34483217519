#pragma once
// Code page 936 bytes of the texts the maintenance tests store and expect, written as escapes so that
// fixtures are the exact bytes whatever the compiler's execution character set. Macros, so that they
// join with other literals.

#define LUXING "\xC2\xC3\xD0\xD0"                      // 旅行 (travel)
#define GONGZUO "\xB9\xA4\xD7\xF7"                     // 工作 (work)
#define BAOGAO "\xB1\xA8\xB8\xE6"                      // 报告 (report)
#define WENJIAN "\xCE\xC4\xBC\xFE"                     // 文件 (files)
#define ZHONGGAO "\xD6\xD5\xB8\xE5"                    // 终稿 (final draft)
#define FU_ID "\xB8\xB8" "ID"                          // 父ID, the tag table's first field
#define BEN_ID "\xB1\xBE" "ID"                         // 本ID
#define BIAOQIAN_NEIRONG "\xB1\xEA\xC7\xA9\xC4\xDA\xC8\xDD"  // 标签内容
#define LUJING "\xC2\xB7\xBE\xB6"                      // 路径, the file-tag table's path field
#define BIAOQIAN "\xB1\xEA\xC7\xA9"                    // 标签
#define MIMA "\xC3\xDC\xC2\xEB"                        // 密码 (password)
