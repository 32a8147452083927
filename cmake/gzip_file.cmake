# cmake -DIN=<file> -DOUT=<file.gz> -P gzip_file.cmake: writes IN gzip-compressed to OUT.
file(ARCHIVE_CREATE OUTPUT ${OUT} PATHS ${IN} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
