export function App() {
  return (
    <main className="flex h-screen items-center justify-center font-sans text-lg">
      <h1>Tabrivo</h1>
    </main>
  );
}
