// The decoder debugger's register files: the RFI file, which sets fields of
// the audio decoder and commits its 34 registers at the end, and the RV
// file, which writes whole registers or single fields of any register, one
// line at a time; and the commands loadRFI, loadRV and test.
#pragma once

class cChip_Fizz;

// 0 on success, 1 when the file cannot be opened.
int loadRfiFile(cChip_Fizz& chip, const char* file_name);
int loadRvFile(cChip_Fizz& chip, const char* file_name);

// The commands: each asks for what it needs on the decoder console.
void cmdLoadRfi();
void cmdLoadRv();
void cmdTestRegisterDump();
