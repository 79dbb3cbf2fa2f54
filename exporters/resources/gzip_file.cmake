# cmake -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip_file.cmake: one gzip member holding INPUT.
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}" PATHS "${INPUT}" FORMAT raw COMPRESSION GZip)
