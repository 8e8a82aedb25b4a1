// Placeholder MD5.
#include "md5.h"

void md5_starts(md5_context*) {}
void md5_update(md5_context*, const uint8_t*, uint32_t) {}
void md5_finish(md5_context*, uint8_t digest[16]) { for (int i = 0; i < 16; i++) digest[i] = 0; }
void md5_process(md5_context*, const uint8_t*) {}
char* md5_asciistr(const uint8_t*) { static char text[33]; return text; }
