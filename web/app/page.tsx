// The main window's page ("index.html"): the layout shows the editor; the page adds nothing.
export default function Home() {
  return null;
}
