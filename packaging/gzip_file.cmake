# Compresses one file as Debian wants its documentation: gzip at the
# highest level, no name or time stamp inside, so that builds repeat.
#   cmake -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip_file.cmake
file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${INPUT} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9 MTIME 0)
