# The programs and documents the application finds in its resource folder, which is the
# executable's folder: binaries/pandoc, binaries/typst and resources/reference.docx. They are
# linked, not copied, so the sidecars keep finding their packages in sidecars/node_modules.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/binaries ${CMAKE_BINARY_DIR}/resources)
foreach(program pandoc typst)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/sidecars/bin/${program}
       ${CMAKE_BINARY_DIR}/binaries/${program} SYMBOLIC)
endforeach()
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/resources/reference.docx
     ${CMAKE_BINARY_DIR}/resources/reference.docx SYMBOLIC)
