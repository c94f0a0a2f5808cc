// Small text helpers of the shell, and the one way it opens the files that
// the operator names.
#pragma once
#include <cstdio>
#include <string>

// Compares two zero-terminated texts without regard to the case of 'A'-'Z':
// 0 when they are equal, else the difference of the first two differing
// lower-cased characters.
int str_compare_nocase(const char* a, const char* b);
// The same over at most n characters (the fixed-length prefix compares).
int str_compare_nocase_n(const char* a, const char* b, int n);

// File names reach the programs in DOS form: from the command line, from
// response files and built from the program's own path.  On the host every
// '\' becomes '/'; nothing else changes, the case included.
std::string shell_host_path(const char* name);
// Opens a file by its DOS name, as fopen with the mode, and never waits.  A
// file to read must be a regular file or a character device; a file to
// write may also be a FIFO with a reader.  A directory, a socket or a FIFO
// otherwise does not open, whatever the mode.  "wx" creates a new file: it
// fails when the name exists in any form (a link, even one to nothing).
FILE* shell_open_file(const char* name, const char* mode);
// The host path of a file to be read: the DOS name's host form when that
// exists; otherwise the one file of its directory whose name matches without
// regard to case, as DOS would find it.  With no such file, or two or more,
// the name as given.  Names of files to be written take shell_host_path, so
// that a file differing only in case is never overwritten.
std::string shell_host_read_path(const char* name);
// Deletes a file by its DOS name; 0 when it was deleted.
int shell_remove_file(const char* name);

// Reads a text file line by line within a budget of bytes, so that no file
// (an endless device, binary data, a line without an end) keeps a reader
// going or overruns its buffer.  A line is read as fgets reads it: at most
// size - 1 characters, up to and including the first '\n'.
class LineReader {
  public:
    LineReader(FILE* f, long budget) : f_(f), left_(budget) {}
    // The next line into buf; false at the end of the file and once the
    // budget is spent.
    bool next(char* buf, int size);
    // True when the last line read ended with its '\n' (a NUL byte within
    // the line does not hide it).
    bool line_ended() const { return ended_; }
    // True when the file held more than the budget.
    bool spent() const { return spent_; }
    // The characters of the last line read, a NUL byte among them counted.
    int length() const { return length_; }

  private:
    FILE* f_;
    long left_;
    bool ended_ = false;
    bool spent_ = false;
    int length_ = 0;
};
