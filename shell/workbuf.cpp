// The work buffer as a DPMI memory block, the parser's default work-buffer
// service.
#include "qrl/dpmi.h"
#include "shell/parser.h"

int dpmi_workbuf_alloc(u32 bytes, u32* linear, u32* handle) { return dpmi_alloc_block(bytes, linear, handle); }
int dpmi_workbuf_free(u32 handle) { return dpmi_free_block(handle); }
