# cmake -DIN=Unit3.txt -DOUT=file -DBOOK=/path/SampleBook.kiv -P SampleForm.cmake
# Copies a stored form of the sample, its DataFile naming BOOK (a quote doubled, as the text form
# writes it), so that the copy the designer opens finds the book beside it. Nothing else changes.
file(READ "${IN}" text)
if(DEFINED BOOK)
  string(REPLACE "'" "''" quoted "${BOOK}")
  string(REGEX REPLACE "DataFile = '[^'\n]*'" "DataFile = '${quoted}'" text "${text}")
endif()
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
