# Writes DIR/sizes.js, which tells the loading screen how big the program and its data are:
#   cmake -DDIR=<page folder> -P web/sizes.cmake
file(SIZE ${DIR}/index.wasm wasm)
file(SIZE ${DIR}/index.data data)
file(WRITE ${DIR}/sizes.js "var pomeladeSizes = {wasm: ${wasm}, data: ${data}};\n")
