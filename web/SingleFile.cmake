# Writes placas.html: the page with its style, its script and the program (its WebAssembly
# embedded) inside, so that the one file works opened from a disk, with no server.
#   cmake -DPAGE=index.html -DSTYLE=page.css -DSCRIPT=page.js -DPROGRAM=placas_single.js
#         -DOUT=placas.html -P SingleFile.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${PAGE} page)
file(READ ${STYLE} style)
file(READ ${SCRIPT} script)
file(READ ${PROGRAM} program)
# Inside a <script> element the text must not close it early.
string(REPLACE "</script" "<\\/script" script "${script}")
string(REPLACE "</script" "<\\/script" program "${program}")
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n@style@</style>" page
       "${page}")
string(REPLACE "<script src=\"page.js\"></script>"
       "<script>window.placasSingleFile = true;</script>\n<script>\n@script@</script>\n<script>\n@program@</script>"
       page "${page}")
# Put in last, by plain replacement, so that nothing in them is read as a pattern.
string(REPLACE "@style@" "${style}" page "${page}")
string(REPLACE "@script@" "${script}" page "${page}")
string(REPLACE "@program@" "${program}" page "${page}")
file(WRITE ${OUT} "${page}")
